/*
 * Runs LoadEffect, and once ReadEffectFile alone, against the recording fakes and checks the order
 * of calls, the message boxes and what is left in the Effect. A shared fixture clears the fakes
 * and writes two shader files; a test then writes an effect file that names its shaders by path,
 * scripts failures or simulated driver state, loads, and reads the fakes' records. The tests
 * follow the load's own sequence: create the program, read the effect file, build the fragment and
 * vertex stages, link, look up the uniforms. Scripts must be set after the fixture's reset, which
 * would wipe them.
 */
#include "graphics/Effect.h"

#include "formats/EffectData.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"
#include "support/CaseNames.h"
#include "support/FakeOpenGlTable.h"
#include "support/ShortReadFile.h"
#include "support/SystemTexts.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

namespace
{
using test_cases::operator<<;

// The fake hands out names from 1: the program is the first.
const GLuint kProgram = 1;
// Differs from every render-state byte that the tests write to a file, so finding it after a load
// proves that the load stored nothing there.
const std::uint8_t kPreviousRenderStates = 0x5A;

// The bytes of an effect file as the format's writer writes it, and any bytes after it.
std::string EffectFileBytes(const EffectData& effect, const std::string& trailing = "")
{
    // The layout is path, NUL, path, NUL, one byte: {"a.frag", "b.vert", 0x0E} gives 6 + 1 + 6 + 1
    // + 1 = 15 bytes. The byte offsets and sizes expected in the error reports further down rest
    // on this sum.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(EncodeEffectFile(effect, bytes));
    // The trailing bytes are added after encoding, so they lie beyond the render-state byte and
    // the encoder never sees them.
    return std::string(bytes.begin(), bytes.end()) + trailing;
}

// Gives each test a fresh Effect, an OpenGL table that leads to the fakes and two shader files
// that exist. The Effect stays a plain member, so tests can look at what a failed load left in it.
class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because it drops scripts and recorded calls. The steps after it record none,
        // which is why a test can expect the load's first call at index 0.
        fake::Reset();
        LoadFakeOpenGlFunctionTable();
        fragmentPath = folder.Write("good.frag", "void main() { /* fragment */ }\n");
        vertexPath = folder.Write("good.vert", "void main() { /* vertex */ }\n");
        // Stands for the value of an earlier load, so that a load which fails early can be seen to
        // keep it.
        effect.renderStates = kPreviousRenderStates;
    }
    void TearDown() override
    {
        ClearOpenGlFunctionTable();
        // Reset leaves the allocation plan alone, so a planned failure that a test never reached
        // would otherwise hit an allocation of a later test.
        StopFailingAllocations();
    }

    // Takes whole paths, which go into the file as they are. A test that wants a missing shader
    // passes a path from folder.PathOf without writing the file.
    std::string EffectFile(const std::string& fragment, const std::string& vertex, std::uint8_t renderStates,
                           const std::string& trailing = "")
    {
        return folder.Write("test.effect", EffectFileBytes({fragment, vertex, renderStates}, trailing));
    }
    std::string GoodEffectFile(std::uint8_t renderStates = 0x0E)
    {
        return EffectFile(fragmentPath, vertexPath, renderStates);
    }

    // No stage was built and nothing was linked or looked up.
    void ExpectNothingBuilt() const
    {
        // Counts shader files alone: the effect file is not opened through CreateFileA, and a good
        // load records exactly two such calls, one per stage.
        EXPECT_EQ(fake::CountOf("CreateFileA"), 0u) << "no shader file was opened";
        EXPECT_EQ(fake::CountOf("glCreateShader"), 0u);
        EXPECT_EQ(fake::CountOf("glLinkProgram"), 0u);
        EXPECT_EQ(effect.renderStates, kPreviousRenderStates);
        ExpectNoLocations();
    }
    void ExpectNoLocations() const
    {
        EXPECT_EQ(fake::CountOf("glGetUniformLocation"), 0u);
        // The fixture never sets the locations, so -1 has to be what a new Effect starts with. A 0
        // would not do as a mark for "not found", since 0 is a valid location.
        EXPECT_EQ(effect.localToWorldLocation, -1);
        EXPECT_EQ(effect.worldToViewLocation, -1);
        EXPECT_EQ(effect.viewToScreenLocation, -1);
    }

    TemporaryFolder folder;
    std::string fragmentPath;
    std::string vertexPath;
    Effect effect;
};

// A good effect, loaded once for each test

class GoodEffectTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        const std::string path = GoodEffectFile(0x0E);
        // A fatal failure in SetUp keeps the test body from running, so the tests below can index
        // into the recorded calls of a load that succeeded.
        ASSERT_TRUE(LoadEffect(effect, path.c_str()));
    }
};

TEST_F(GoodEffectTest, CreatesTheProgramFirst)
{
    // The program comes before any other recorded call, so a load that fails on its effect file
    // has already stored a program name.
    EXPECT_EQ(fake::Calls().at(0).function, "glCreateProgram");
    EXPECT_EQ(fake::Calls().at(1).function, "glGetError");
}

TEST_F(GoodEffectTest, StoresTheProgramAndRenderStates)
{
    EXPECT_EQ(effect.programId, kProgram);
    EXPECT_EQ(effect.renderStates, 0x0E);
}

TEST_F(GoodEffectTest, BuildsFragmentThenVertexStage)
{
    const std::vector<fake::Call> opened = fake::CallsTo("CreateFileA");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].Text(0), fragmentPath);
    EXPECT_EQ(opened[1].Text(0), vertexPath);
    const std::vector<fake::Call> created = fake::CallsTo("glCreateShader");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].Argument(0), GL_FRAGMENT_SHADER);
    EXPECT_EQ(created[1].Argument(0), GL_VERTEX_SHADER);
    // This loop passes without checking anything when no shader was attached; the count after it
    // rules that out.
    for (const fake::Call& attach : fake::CallsTo("glAttachShader"))
    {
        EXPECT_EQ(attach.Argument(0), kProgram);
    }
    EXPECT_EQ(fake::CountOf("glAttachShader"), 2u);
}

TEST_F(GoodEffectTest, LinksThenLooksUpTheUniforms)
{
    // The list runs to the last recorded call, so it also shows that nothing is recorded after the
    // third lookup. Each OpenGL call up to the status query is followed by its own glGetError; the
    // lookups are not.
    EXPECT_THAT(fake::CallNamesFrom(IndexOfCall("glLinkProgram")),
                ElementsAre("glLinkProgram", "glGetError", "glGetProgramiv", "glGetError", "glGetProgramInfoLog",
                            "glGetError", "glGetProgramiv", "glGetError", "glGetUniformLocation",
                            "glGetUniformLocation", "glGetUniformLocation"));
    EXPECT_EQ(fake::CallsTo("glLinkProgram").at(0).Argument(0), kProgram);
    const std::vector<fake::Call> queries = fake::CallsTo("glGetProgramiv");
    // The log's length is asked before the link status. The failure cases below rely on this order
    // when they script the first or the second glGetProgramiv call.
    EXPECT_EQ(queries.at(0).Argument(1), GL_INFO_LOG_LENGTH);
    EXPECT_EQ(queries.at(1).Argument(1), GL_LINK_STATUS);
}

TEST_F(GoodEffectTest, FindsTheThreeUniforms)
{
    const std::vector<fake::Call> lookups = fake::CallsTo("glGetUniformLocation");
    EXPECT_EQ(lookups.at(0).Text(0), "g_transform_localToWorld");
    EXPECT_EQ(lookups.at(1).Text(0), "g_transform_worldToView");
    EXPECT_EQ(lookups.at(2).Text(0), "g_transform_viewToScreen");
    for (const fake::Call& lookup : lookups)
    {
        EXPECT_EQ(lookup.Argument(0), kProgram);
    }
    // 0, 1 and 2 are the fake's default locations for these names. They differ, so a location
    // stored in the wrong member would show.
    EXPECT_EQ(effect.localToWorldLocation, 0);
    EXPECT_EQ(effect.worldToViewLocation, 1);
    EXPECT_EQ(effect.viewToScreenLocation, 2);
}

TEST_F(GoodEffectTest, KeepsOnlyTheProgram)
{
    EXPECT_TRUE(fake::MessageBoxes().empty());
    // The shader objects are needed only until the link, so both must be deleted by the end of the
    // load, and every block taken from malloc must be freed.
    EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty());
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty());
    EXPECT_THAT(fake::OpenGl().livePrograms, ElementsAre(kProgram)) << "the program is shut-down's to delete";
}

TEST_F(EffectTest, LinkLogIsFetchedWholeAndDropped)
{
    fake::OpenGl().programInfoLog = "warning: unused varying";
    const std::string path = GoodEffectFile();

    EXPECT_TRUE(LoadEffect(effect, path.c_str()));

    const fake::Call log = fake::CallsTo("glGetProgramInfoLog").at(0);
    EXPECT_EQ(log.Argument(0), kProgram);
    // The log has 23 characters, so the buffer size passed is 24. Passing 23 would cut the last
    // character to make room for the terminator.
    EXPECT_EQ(log.Argument(1), fake::OpenGl().programInfoLog.size() + 1) << "the length counts the NUL";
    EXPECT_EQ(log.Argument(2), 0) << "no pointer for the written length";
    EXPECT_TRUE(fake::MessageBoxes().empty()) << "warnings show nothing";
}

struct RenderStateCase
{
    const char* name;
    std::uint8_t renderStates;
    // Bytes put after the render-state byte, which a load must ignore.
    std::string trailing;
};

class EffectRenderStateTest : public EffectTest, public ::testing::WithParamInterface<RenderStateCase>
{
};

TEST_P(EffectRenderStateTest, StoresTheByteAsRead)
{
    const std::string path = EffectFile(fragmentPath, vertexPath, GetParam().renderStates, GetParam().trailing);

    EXPECT_TRUE(LoadEffect(effect, path.c_str()));

    EXPECT_EQ(effect.renderStates, GetParam().renderStates);
}

// 0xF3 must come back as 0xF3, not masked down to its low bits. The s suffix on the trailing bytes
// keeps all six of them; as a plain C string they would end at the leading NUL and be empty.
INSTANTIATE_TEST_SUITE_P(Bytes, EffectRenderStateTest,
                         ::testing::Values(RenderStateCase{"AllOn", 0x0F, ""}, RenderStateCase{"AllOff", 0x00, ""},
                                           RenderStateCase{"UnusedBitsKept", 0xF3, ""},
                                           RenderStateCase{"TrailingBytesIgnored", 0x03, "\0\xFFjunk"s}),
                         test_cases::ByName());

// NOTE: a file opened in text mode by the C runtime ends at a byte 0x1A and reads CR LF as LF.
struct BinaryEffectFileCase
{
    const char* name;
    // Only its path matters: the file need not exist, because a stage that cannot be opened does
    // not make the read fail.
    std::string fragmentName;
    std::uint8_t renderStates;
};

class EffectFileBinaryTest : public EffectTest, public ::testing::WithParamInterface<BinaryEffectFileCase>
{
};

TEST_P(EffectFileBinaryTest, IsReadByteForByte)
{
    const std::string fragment = folder.PathOf(GetParam().fragmentName);
    const std::string path = EffectFile(fragment, vertexPath, GetParam().renderStates, "\r\n");

    // Calls the reading step directly, without LoadEffect, so no program is created or linked. It
    // still builds the stages, which is how the paths it read can be seen in the CreateFileA
    // calls.
    ASSERT_TRUE(ReadEffectFile(effect, path.c_str(), nullptr));

    EXPECT_EQ(effect.renderStates, GetParam().renderStates);
    const std::vector<fake::Call> opened = fake::CallsTo("CreateFileA");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].Text(0), fragment) << "the path's bytes as stored";
    EXPECT_EQ(opened[1].Text(0), vertexPath);
}

// In text mode the byte 0x1A would be taken for the end of the file and the render-state byte
// would seem missing, while the CR LF inside the path would shrink to LF and name another file.
INSTANTIATE_TEST_SUITE_P(Bytes, EffectFileBinaryTest,
                         ::testing::Values(BinaryEffectFileCase{"TextEndOfFileByte", "good.frag", 0x1A},
                                           BinaryEffectFileCase{"PathWithCrLf", "two\r\nlines.frag", 0x0E}),
                         test_cases::ByName());

// Creating the program

struct CreateProgramFailure
{
    const char* name;
    std::function<void()> script;
    std::string text;
    // What programId holds after the failure: the name the fake gave out even though an error was
    // raised, or 0.
    GLuint storedName;
};

class EffectCreateProgramTest : public EffectTest, public ::testing::WithParamInterface<CreateProgramFailure>
{
};

TEST_P(EffectCreateProgramTest, IsReportedAndFileNotOpened)
{
    const std::string path = GoodEffectFile();
    // Runs after the fixture's reset and just before the load, so the load meets the scripted
    // condition on its first call.
    GetParam().script();

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    // The complete list of calls: the load stops at the report and does not go on to the effect
    // file.
    EXPECT_THAT(fake::CallNames(), ElementsAre("glCreateProgram", "glGetError", "OutputDebugStringA", "MessageBoxA"));
    EXPECT_THAT(MessageBoxTexts(), ElementsAre(GetParam().text));
    EXPECT_EQ(effect.programId, GetParam().storedName) << "stored before it is checked";
    ExpectNothingBuilt();
}

// The first case raises an error while the fake still returns name 1, so only glGetError reveals
// it. The second returns 0 with no error, so the report has no error text to add.
INSTANTIATE_TEST_SUITE_P(Failures, EffectCreateProgramTest,
                         ::testing::Values(
                             CreateProgramFailure{
                                 "Fails", [] { fake::On("glCreateProgram").RaisesGlError({GL_OUT_OF_MEMORY}); },
                                 "OpenGL failed to create a program: " + GlErrorText(GL_OUT_OF_MEMORY), kProgram},
                             CreateProgramFailure{"GivesZero", [] { fake::OpenGl().createProgramReturnsZero = true; },
                                                  "OpenGL failed to create a program", 0}),
                         test_cases::ByName());

// The effect file

struct EffectFileProblem
{
    const char* name;
    // Writes (or not) the effect file and scripts the fakes; returns its path.
    std::function<std::string(const TemporaryFolder&)> prepare;
    // The report, from the effect file's path.
    std::function<std::string(const std::string&)> text;
};

class EffectFileProblemTest : public EffectTest, public ::testing::WithParamInterface<EffectFileProblem>
{
};

TEST_P(EffectFileProblemTest, IsReportedAndNothingBuilt)
{
    const std::string path = GetParam().prepare(folder);

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_THAT(MessageBoxTexts(), ElementsAre(GetParam().text(path)));
    // The program was created before the file was read, and a bad file does not undo that.
    EXPECT_EQ(effect.programId, kProgram);
    ExpectNothingBuilt();
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Problems, EffectFileProblemTest,
    ::testing::Values(
        EffectFileProblem{"Missing", [](const TemporaryFolder& folder) { return folder.PathOf("none.effect"); },
                          [](const std::string& path) { return "Failed to open the effect file " + path; }},
        EffectFileProblem{"Empty", [](const TemporaryFolder& folder) { return folder.Write("e.effect", ""); },
                          [](const std::string& path)
                          { return "The effect file " + path + " is malformed: the file is empty"; }},
        EffectFileProblem{"NoNul", [](const TemporaryFolder& folder) { return folder.Write("e.effect", "a.frag"); },
                          [](const std::string& path)
                          {
                              // "a.frag" fills bytes 0 to 5, so the file ends at byte 6 with the
                              // NUL still to come.
                              return "The effect file " + path +
                                     " is malformed: the fragment shader's path, which starts at byte 0, has no "
                                     "terminating NUL byte before the file ends at byte 6";
                          }},
        EffectFileProblem{"VertexPathUnterminated",
                          [](const TemporaryFolder& folder) { return folder.Write("e.effect", "a.frag\0b.v"s); },
                          [](const std::string& path)
                          {
                              // The first path and its NUL take 7 bytes, so the second starts at
                              // 7; its three characters bring the end to 10. The s suffix keeps
                              // the NUL in the middle.
                              return "The effect file " + path +
                                     " is malformed: the vertex shader's path, which starts at byte 7, has no "
                                     "terminating NUL byte before the file ends at byte 10";
                          }},
        EffectFileProblem{"NoRenderStateByte",
                          [](const TemporaryFolder& folder) { return folder.Write("e.effect", "a.frag\0b.vert\0"s); },
                          [](const std::string& path)
                          {
                              // Both paths are terminated, 7 bytes each, so the render-state byte
                              // would have been at offset 14, just where the file ends.
                              return "The effect file " + path +
                                     " is malformed: the render-state byte is missing: the file ends at byte 14, "
                                     "right after the vertex shader's path";
                          }},
        EffectFileProblem{"BufferCannotBeAllocated",
                          [](const TemporaryFolder& folder)
                          {
                              // Encoded before the failure is planned, so that the encoder's
                              // allocations cannot use it up. The plan matches on size: if these
                              // paths change length, the 15 here and in the report must change
                              // too.
                              const std::string bytes = EffectFileBytes({"a.frag", "b.vert", 0x0E});
                              FailNextAllocationOf(15); // the file's bytes
                              return folder.Write("e.effect", bytes);
                          },
                          [](const std::string& path)
                          { return "Failed to allocate 15 bytes to read in the effect file " + path; }}),
    test_cases::ByName());

// A file that gives fewer bytes than its size, as one that shrinks after its size was taken does.
TEST_F(EffectTest, ShortReadIsReportedWithBothCounts)
{
    // The file is searched for when the test runs, so the sizes in the expected report come from
    // what was found, and the assertion lists what was tried.
    const ShortReadFile file = FindShortReadFile();
    ASSERT_FALSE(file.path.empty()) << "no file here gives fewer bytes than its size:" << file.tried;

    EXPECT_FALSE(LoadEffect(effect, file.path.c_str()));

    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre("Failed to read the whole effect file " + file.path + ": got " +
                            std::to_string(file.bytesRead) + " of its " + std::to_string(file.size) + " bytes"));
    ExpectNothingBuilt();
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty());
}

// The stages do not stop the load

TEST_F(EffectTest, StoresRenderStatesBeforeStages)
{
    const std::string path = EffectFile(folder.PathOf("none.frag"), folder.PathOf("none.vert"), 0x0B);
    // The fake reports a good link unless told otherwise, so a link without usable shaders has to
    // be scripted as failed.
    fake::OpenGl().linkStatuses = {GL_FALSE};
    fake::OpenGl().programInfoLog = "error: no shaders attached";

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_EQ(effect.renderStates, 0x0B);
    // Both stages give this same text, as the report does not name the file. The three boxes
    // therefore show fragment, vertex and link only by their order.
    const std::string missing = "Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre(missing, missing, "The program failed to link:\nerror: no shaders attached"));
    ExpectNoLocations();
}

TEST_F(EffectTest, MissingFragmentStillLinks)
{
    const std::string path = EffectFile(folder.PathOf("none.frag"), vertexPath, 0x0E);
    fake::OpenGl().linkStatuses = {GL_FALSE};
    fake::OpenGl().programInfoLog = "error: no fragment shader";

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre("Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND),
                            "The program failed to link:\nerror: no fragment shader"));
    ASSERT_EQ(fake::CountOf("glAttachShader"), 1u);
    // The missing file ends the fragment stage before a shader object is created, so the first
    // object created is the vertex stage's.
    EXPECT_EQ(fake::CallsTo("glCreateShader").at(0).Argument(0), GL_VERTEX_SHADER);
    EXPECT_EQ(fake::CountOf("glLinkProgram"), 1u);
}

TEST_F(EffectTest, FailedCompileLeavesLinkToDecide)
{
    const std::string path = GoodEffectFile(0x07);
    // Handed out one per status query: the fragment stage, built first, gets GL_FALSE and the
    // vertex stage GL_TRUE. Both share one info log, yet only the failed stage shows it.
    fake::OpenGl().compileStatuses = {GL_FALSE, GL_TRUE};
    fake::OpenGl().shaderInfoLog = "0:1(1): error: bad";
    fake::OpenGl().linkStatuses = {GL_FALSE};
    fake::OpenGl().programInfoLog = "error: fragment shader missing";

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_THAT(MessageBoxTexts(), ElementsAre("The fragment shader failed to compile:\n0:1(1): error: bad",
                                               "The program failed to link:\nerror: fragment shader missing"));
    EXPECT_EQ(effect.renderStates, 0x07);
}

// No link status is scripted, so the fake links successfully. The load's result follows the link
// alone, even after a stage has failed and shown its report.
TEST_F(EffectTest, FailedStageLinkedStillSucceeds)
{
    const std::string path = EffectFile(fragmentPath, folder.PathOf("none.vert"), 0x0E);

    EXPECT_TRUE(LoadEffect(effect, path.c_str()));

    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre("Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND)));
    // The last of the three lookups, so reaching it shows that the uniforms were looked up as
    // after a clean build.
    EXPECT_EQ(effect.viewToScreenLocation, 2);
}

// Linking

struct LinkFailure
{
    const char* name;
    std::function<void()> script;
    std::string text;
};

class EffectLinkFailureTest : public EffectTest, public ::testing::WithParamInterface<LinkFailure>
{
};

TEST_P(EffectLinkFailureTest, IsReportedAndNoUniformAsked)
{
    const std::string path = GoodEffectFile();
    GetParam().script();

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_THAT(MessageBoxTexts(), ElementsAre(GetParam().text));
    EXPECT_EQ(effect.renderStates, 0x0E);
    EXPECT_EQ(effect.programId, kProgram);
    // A program that did not link has no uniforms to find, so the load must return before the
    // first lookup.
    ExpectNoLocations();
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty()) << "the log buffer is released";
    EXPECT_THAT(fake::OpenGl().livePrograms, ElementsAre(kProgram)) << "a program that did not link stays";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EffectLinkFailureTest,
    ::testing::Values(
        LinkFailure{"LinkFails", [] { fake::On("glLinkProgram").RaisesGlError({GL_INVALID_OPERATION}); },
                    "OpenGL failed to link the program: " + GlErrorText(GL_INVALID_OPERATION)},
        LinkFailure{"LogLengthQueryFails", [] { fake::On("glGetProgramiv").RaisesGlError({GL_INVALID_ENUM}); },
                    "OpenGL failed to get the length of the program link info: " + GlErrorText(GL_INVALID_ENUM)},
        LinkFailure{"LogFetchFails", [] { fake::On("glGetProgramInfoLog").RaisesGlError({GL_INVALID_VALUE}); },
                    "OpenGL failed to get link info of the program: " + GlErrorText(GL_INVALID_VALUE)},
        LinkFailure{"LinkStatusQueryFails",
                    [] {
                        // One entry per call: 0 lets the length query pass, and the error lands on
                        // the second query, the one for the link status.
                        fake::On("glGetProgramiv").RaisesGlError({0, GL_INVALID_OPERATION});
                    },
                    "OpenGL failed to find out if linking of the program succeeded: " +
                        GlErrorText(GL_INVALID_OPERATION)},
        LinkFailure{"LinkStatusIsFalse",
                    []
                    {
                        fake::OpenGl().linkStatuses = {GL_FALSE};
                        fake::OpenGl().programInfoLog = "error: vertex output v_colour not read";
                    },
                    "The program failed to link:\nerror: vertex output v_colour not read"},
        LinkFailure{"LinkStatusIsFalseWithAnEmptyLog", [] { fake::OpenGl().linkStatuses = {GL_FALSE}; },
                    "The program failed to link:\n"},
        // The allocation right after the log-length query is the link log's. The log must not
        // be fetched into the buffer that is missing.
        LinkFailure{"LogBufferCannotBeAllocated",
                    []
                    {
                        // The text has 18 characters; with its NUL that makes the 19 bytes in the
                        // report.
                        fake::OpenGl().programInfoLog = "a log of 19 bytes.";
                        // The action runs once, when the length query has been recorded, so
                        // setting up the test cannot use up the planned failure.
                        fake::On("glGetProgramiv").ThenRuns(FailNextAllocation);
                    },
                    "Failed to allocate 19 bytes for the link info of the program"},
        // The copy of a log longer than a string holds inline.
        LinkFailure{"LogCannotBeCopied",
                    []
                    {
                        // At 38 characters the copy needs memory of its own. A short log would be
                        // copied without an allocation, and the planned failure would wait for
                        // some later one.
                        fake::OpenGl().programInfoLog = "error: vertex output v_colour not read";
                        fake::On("glGetProgramInfoLog").ThenRuns(FailNextAllocation);
                    },
                    "Failed to copy the link info of the program"}),
    test_cases::ByName());

TEST_F(EffectTest, EmptyLinkLogIsStillFetched)
{
    const std::string path = GoodEffectFile();
    fake::OpenGl().linkStatuses = {GL_FALSE};

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    const fake::Call log = fake::CallsTo("glGetProgramInfoLog").at(0);
    // An empty log has length 0, not 1, so no terminator is counted here, unlike the 24 for a log
    // of 23 characters. The buffer must still exist, since its text goes into the report.
    EXPECT_EQ(log.Argument(1), 0) << "the buffer size is the length, 0";
    EXPECT_EQ(log.Argument(2), 0);
    EXPECT_NE(log.Argument(3), 0) << "a buffer that holds the empty log's terminator";
}

TEST_F(EffectTest, UnallocatedLogIsNotFetched)
{
    const std::string path = GoodEffectFile();
    fake::On("glGetProgramiv").ThenRuns(FailNextAllocation);

    EXPECT_FALSE(LoadEffect(effect, path.c_str()));

    EXPECT_EQ(fake::CountOf("glGetProgramInfoLog"), 0u);
    // The one query is the length's. With no buffer for the log the load gives up there, although
    // the link itself succeeded.
    EXPECT_EQ(fake::CountOf("glGetProgramiv"), 1u) << "the status is not asked for";
}

// The uniforms

struct MissingUniforms
{
    const char* name;
    // Listed in the order of the lookups, because the reports are compared in order.
    std::vector<std::string> missing;
    // The locations expected after the load: -1 for a missing uniform, the fake's own value for
    // the others.
    GLint localToWorld;
    GLint worldToView;
    GLint viewToScreen;
};

class EffectUniformTest : public EffectTest, public ::testing::WithParamInterface<MissingUniforms>
{
};

TEST_P(EffectUniformTest, MissingIsReportedLoadSucceeds)
{
    const std::string path = GoodEffectFile();
    std::vector<std::string> reports;
    for (const std::string& name : GetParam().missing)
    {
        // Removing the name from the fake's map makes its lookup give -1, as a driver does for a
        // uniform that is not active in the program.
        fake::OpenGl().uniformLocations.erase(name);
        reports.push_back("OpenGL failed to find the Uniform " + name);
    }

    EXPECT_TRUE(LoadEffect(effect, path.c_str()));

    EXPECT_EQ(MessageBoxTexts(), reports);
    EXPECT_EQ(effect.localToWorldLocation, GetParam().localToWorld);
    EXPECT_EQ(effect.worldToViewLocation, GetParam().worldToView);
    EXPECT_EQ(effect.viewToScreenLocation, GetParam().viewToScreen);
    // All three are looked up in every case: one that is missing does not stop the search for the
    // rest.
    EXPECT_EQ(fake::CountOf("glGetUniformLocation"), 3u);
    EXPECT_EQ(fake::Calls().at(IndexOfCall("glGetUniformLocation") - 1).function, "glGetError")
        << "the status check is the last OpenGL check";
    // Runs to the last recorded call, so it also covers the stretches between lookups, where only
    // the reports of missing uniforms are expected.
    for (std::size_t index = IndexOfCall("glGetUniformLocation"); index < fake::Calls().size(); ++index)
    {
        EXPECT_NE(fake::Calls()[index].function, "glGetError") << "no error check follows a lookup";
    }
}

// Each single case leaves the other two locations at their values, which shows that a missing
// uniform does not shift or clear its neighbours.
INSTANTIATE_TEST_SUITE_P(Cases, EffectUniformTest,
                         ::testing::Values(MissingUniforms{"LocalToWorld", {"g_transform_localToWorld"}, -1, 1, 2},
                                           MissingUniforms{"WorldToView", {"g_transform_worldToView"}, 0, -1, 2},
                                           MissingUniforms{"ViewToScreen", {"g_transform_viewToScreen"}, 0, 1, -1},
                                           MissingUniforms{"AllThree",
                                                           {"g_transform_localToWorld", "g_transform_worldToView",
                                                            "g_transform_viewToScreen"},
                                                           -1,
                                                           -1,
                                                           -1}),
                         test_cases::ByName());
} // namespace
