/*
 * Checks LoadMesh against a fake OpenGL that records calls, hands out names and raises scripted
 * errors. A test writes a mesh file's bytes to a temporary folder, loads them into the fixture's
 * Mesh, then compares the recorded call names, the reported texts, the names still alive in the
 * fake and the mesh's fields. The fake's state is not owned by the fixture, so set-up resets it
 * and loads the function table before a test scripts its errors and starts the load. Expected call
 * lists are put together from the step table and short lists for the report, the unbinding and the
 * deletions.
 */
#include "graphics/Mesh.h"

#include "fake/FakePlatform.h"
#include "support/CaseNames.h"
#include "support/FakeOpenGlTable.h"
#include "shared/BrokenMeshFiles.h"
#include "support/MeshBytes.h"
#include "support/ShortReadFile.h"
#include "support/SystemTexts.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
using test_cases::operator<<;
using mesh_bytes::Bytes;
using mesh_bytes::Vertices;
using mesh_bytes::WellFormed;

// The OpenGL calls of the twelve steps, in order.
const std::vector<std::string> kStepCalls = {"glGenVertexArrays",
                                             "glBindVertexArray",
                                             "glGenBuffers",
                                             "glBindBuffer",
                                             "glBufferData",
                                             "glVertexAttribPointer",
                                             "glEnableVertexAttribArray",
                                             "glVertexAttribPointer",
                                             "glEnableVertexAttribArray",
                                             "glGenBuffers",
                                             "glBindBuffer",
                                             "glBufferData"};

// The calls of the first `steps` steps, each followed by its check.
std::vector<std::string> CheckedStepCalls(std::size_t steps)
{
    // Two names go in for a step, so 12 steps give 24 entries. The table is read without a range
    // check, so `steps` must not exceed its 12 entries.
    std::vector<std::string> calls;
    for (std::size_t step = 0; step < steps; ++step)
    {
        calls.push_back(kStepCalls[step]);
        // The check has to follow its own step directly: glGetError does not say which call raised
        // the error, so a later check could blame the wrong step.
        calls.push_back("glGetError");
    }
    return calls;
}

void Append(std::vector<std::string>& calls, const std::vector<std::string>& more)
{
    calls.insert(calls.end(), more.begin(), more.end());
}

// One report makes both calls in this order. The tests compare whole call lists, so a second
// report would show up as another pair.
const std::vector<std::string> kReport = {"OutputDebugStringA", "MessageBoxA"};
// The unbinding goes before the buffer deletions, because OpenGL detaches a deleted buffer from
// the vertex array that is bound at that moment. Once unbound, the array keeps the buffers' data
// alive after their names are gone.
const std::vector<std::string> kUnbind = {"glBindVertexArray", "glGetError"};
// Covers the deletion of one name, so a load that generated both buffers has this list appended
// twice.
const std::vector<std::string> kDeleteBuffer = {"glDeleteBuffers", "glGetError"};

// The names the fake hands out, in order of generation, in a load that gets that far.
constexpr GLuint kVertexArrayName = 1;
// Arrays and buffers draw from one counter in the fake, so the first buffer gets 2 although it is
// the first of its kind.
constexpr GLuint kVertexBufferName = 2;
constexpr GLuint kIndexBufferName = 3;

// Builds an expected pair for a binding call. The target is a double because the recorded
// arguments are compared in that form, and the array's name or 0 takes its place for
// glBindVertexArray.
std::pair<std::string, double> Binding(const char* function, double target)
{
    return {function, target};
}

// Gives each test a fresh folder, path and mesh, and the derived fixtures below reuse its set-up.
// Tests script the fake in their bodies, because anything scripted before SetUp would be lost in
// the reset.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset drops calls, scripts and names left by an earlier test. Without it the name
        // counter would not start at 1 and the exact comparisons of names and call lists would
        // fail.
        fake::Reset();
        LoadFakeOpenGlFunctionTable();
    }
    void TearDown() override { ClearOpenGlFunctionTable(); }

    // Three vertices and two triangles: 80 bytes, the vertices at bytes 4 to 51, the indices at
    // bytes 56 to 79.
    static Bytes TwoTriangles() { return WellFormed(Vertices(3), {0, 1, 2, 2, 1, 0}); }

    // Writes the bytes as a file and loads that file. The path stays in the member, so the
    // characters passed to LoadMesh belong to a string that outlives the call.
    bool Load(const Bytes& bytes)
    {
        path = folder.Write("test.mesh", bytes);
        return LoadMesh(mesh, path.c_str());
    }

    // Holds one entry per report, so an exact comparison of this list also proves how many reports
    // were made.
    static std::vector<std::string> Reports() { return fake::DebuggerOutput(); }

    TemporaryFolder folder;
    std::string path;
    // Starts with both counts and the array name at 0, which the tests of unreadable files rely on
    // to show that a failed load wrote nothing here.
    Mesh mesh;
};

// Loading a well-formed file

TEST_F(MeshTest, RunsTwelveCheckedStepsAndCleansUp)
{
    ASSERT_TRUE(Load(TwoTriangles()));

    // The full list has 30 names: 24 for the checked steps, 2 for the unbinding and 2 for each of
    // the two buffer deletions. An extra, missing or misplaced call breaks the match.
    std::vector<std::string> expected = CheckedStepCalls(12);
    Append(expected, kUnbind);
    Append(expected, kDeleteBuffer);
    Append(expected, kDeleteBuffer);
    EXPECT_THAT(fake::CallNames(), ElementsAreArray(expected));
    EXPECT_THAT(Reports(), IsEmpty());

    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.triangleCount, 2u);
    EXPECT_EQ(mesh.vertexArrayId, kVertexArrayName);
    // The vertex array has to survive the load, since its name is what the mesh keeps for drawing
    // and for later deletion.
    EXPECT_THAT(fake::OpenGl().liveVertexArrays, ElementsAre(kVertexArrayName));
    EXPECT_THAT(fake::OpenGl().liveBuffers, IsEmpty()) << "no buffer name stays with the mesh";
}

TEST_F(MeshTest, NamesAndBindsArrayAndBuffers)
{
    ASSERT_TRUE(Load(TwoTriangles()));

    const std::vector<fake::Call> generatedArrays = fake::CallsTo("glGenVertexArrays");
    // The size is asserted and not merely expected, because the next line indexes the list and
    // must not run on an empty one.
    ASSERT_EQ(generatedArrays.size(), 1u);
    EXPECT_EQ(generatedArrays[0].Argument(0), 1);
    const std::vector<fake::Call> generatedBuffers = fake::CallsTo("glGenBuffers");
    ASSERT_EQ(generatedBuffers.size(), 2u);
    EXPECT_EQ(generatedBuffers[0].Argument(0), 1);
    EXPECT_EQ(generatedBuffers[1].Argument(0), 1);

    const std::vector<fake::Call> arrayBindings = fake::CallsTo("glBindVertexArray");
    ASSERT_EQ(arrayBindings.size(), 2u);
    EXPECT_EQ(arrayBindings[0].Argument(0), kVertexArrayName);
    EXPECT_EQ(arrayBindings[1].Argument(0), 0) << "unbound at the end";

    const std::vector<fake::Call> bufferBindings = fake::CallsTo("glBindBuffer");
    ASSERT_EQ(bufferBindings.size(), 2u);
    EXPECT_EQ(bufferBindings[0].Argument(0), GL_ARRAY_BUFFER);
    EXPECT_EQ(bufferBindings[0].Argument(1), kVertexBufferName);
    EXPECT_EQ(bufferBindings[1].Argument(0), GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(bufferBindings[1].Argument(1), kIndexBufferName);

    const std::vector<fake::Call> deletions = fake::CallsTo("glDeleteBuffers");
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[0].Argument(0), 1);
    // glDeleteBuffers takes just a count and a pointer to the names. The fake records the name
    // behind that pointer as an extra value at index 2, which is read here.
    EXPECT_EQ(deletions[0].Argument(2), kVertexBufferName);
    EXPECT_EQ(deletions[1].Argument(0), 1);
    EXPECT_EQ(deletions[1].Argument(2), kIndexBufferName);
}

// A vertex array remembers the index buffer bound while the array itself is bound. Binding the
// index buffer before the array, or unbinding it before the array is unbound, would leave the
// array without indices, so the order of the bindings across both functions is what counts.
TEST_F(MeshTest, BindsIndexBufferInsideTheArray)
{
    ASSERT_TRUE(Load(TwoTriangles()));

    std::vector<std::pair<std::string, double>> bindings;
    for (const fake::Call& call : fake::Calls())
    {
        // Filtering the full record keeps the relative order of the two functions, which separate
        // CallsTo lists would lose.
        if (call.function == "glBindVertexArray" || call.function == "glBindBuffer")
        {
            bindings.emplace_back(call.function, call.Argument(0));
        }
    }
    EXPECT_THAT(bindings,
                ElementsAre(Binding("glBindVertexArray", kVertexArrayName), Binding("glBindBuffer", GL_ARRAY_BUFFER),
                            Binding("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER), Binding("glBindVertexArray", 0)));
}

TEST_F(MeshTest, SetsEachAttributeThenEnablesIt)
{
    ASSERT_TRUE(Load(TwoTriangles()));

    std::vector<std::string> attributeCalls;
    for (const fake::Call& call : fake::Calls())
    {
        if (call.function == "glVertexAttribPointer" || call.function == "glEnableVertexAttribArray")
        {
            // The cast to int makes the text end in "0" or "1". std::to_string on a double would
            // give "0.000000" and match nothing below.
            attributeCalls.push_back(call.function + " " + std::to_string(static_cast<int>(call.Argument(0))));
        }
    }
    EXPECT_THAT(attributeCalls, ElementsAre("glVertexAttribPointer 0", "glEnableVertexAttribArray 0",
                                            "glVertexAttribPointer 1", "glEnableVertexAttribArray 1"));

    const std::vector<fake::Call> pointers = fake::CallsTo("glVertexAttribPointer");
    const fake::Call& position = pointers.at(0);
    // The position is three floats, 12 bytes, and the colour is four bytes after it. Together they
    // make the stride of 16 and the colour's offset of 12 that are checked here.
    EXPECT_EQ(position.Argument(1), 3);
    EXPECT_EQ(position.Argument(2), GL_FLOAT);
    EXPECT_EQ(position.Argument(3), GL_FALSE);
    EXPECT_EQ(position.Argument(4), 16);
    EXPECT_EQ(position.Argument(5), 0) << "offset of x";
    const fake::Call& color = pointers.at(1);
    EXPECT_EQ(color.Argument(1), 4);
    EXPECT_EQ(color.Argument(2), GL_UNSIGNED_BYTE);
    EXPECT_EQ(color.Argument(3), GL_TRUE) << "normalised to 0..1";
    EXPECT_EQ(color.Argument(4), 16);
    EXPECT_EQ(color.Argument(5), 12) << "offset of r";
}

TEST_F(MeshTest, UploadsTheFilesBytesUnchanged)
{
    // Three vertices of 16 bytes fill bytes 4 to 51, hence an upload of 48 bytes ending before
    // offset 52. Six indices of 4 bytes fill bytes 56 to 79, hence 24 bytes up to the end.
    const Bytes bytes = TwoTriangles();
    ASSERT_TRUE(Load(bytes));

    const std::vector<fake::Call> uploads = fake::CallsTo("glBufferData");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Argument(0), GL_ARRAY_BUFFER);
    EXPECT_EQ(uploads[0].Argument(1), 48);
    EXPECT_EQ(uploads[0].Argument(3), GL_STATIC_DRAW);
    EXPECT_EQ(uploads[0].bytes, Bytes(bytes.begin() + 4, bytes.begin() + 52));
    EXPECT_EQ(uploads[1].Argument(0), GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(uploads[1].Argument(1), 24);
    EXPECT_EQ(uploads[1].Argument(3), GL_STATIC_DRAW);
    EXPECT_EQ(uploads[1].bytes, Bytes(bytes.begin() + 56, bytes.end()));
}

TEST_F(MeshTest, IgnoresBytesAfterTheLastIndex)
{
    const Bytes wellFormed = TwoTriangles();
    Bytes bytes = wellFormed;
    // Six surplus bytes make the file 86 bytes long. The size of the index upload must come from
    // the count in the file and stay at 24, not grow to the 30 bytes that remain.
    bytes.insert(bytes.end(), {9, 9, 9, 9, 0xFF, 0xFF});

    ASSERT_TRUE(Load(bytes));

    EXPECT_EQ(mesh.triangleCount, 2u);
    const std::vector<fake::Call> uploads = fake::CallsTo("glBufferData");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].Argument(1), 24);
    EXPECT_EQ(uploads[1].bytes, Bytes(wellFormed.begin() + 56, wellFormed.end()));
    EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(MeshTest, IsReadByteForByte)
{
    // NOTE: a file opened in text mode by the C runtime ends at a byte 0x1A and reads CR LF as
    // LF. Here both sit in the colours of the vertices.
    const Bytes bytes =
        WellFormed({Vertex{0.0f, 1.0f, 2.0f, 0x0D, 0x0A, 0x1A, 0xFF}, Vertex{3.0f, 4.0f, 5.0f, 0x1A, 0x0D, 0x0A, 0x0D}},
                   {0, 1, 1});

    ASSERT_TRUE(Load(bytes));

    const std::vector<fake::Call> uploads = fake::CallsTo("glBufferData");
    ASSERT_EQ(uploads.size(), 2u);
    // Two vertices take 32 bytes, so they end before offset 36. The next four bytes hold a count,
    // and the three indices run from offset 40 to the end at 52. A dropped carriage return would
    // shift everything after it.
    EXPECT_EQ(uploads[0].bytes, Bytes(bytes.begin() + 4, bytes.begin() + 36));
    EXPECT_EQ(uploads[1].bytes, Bytes(bytes.begin() + 40, bytes.end()));
    EXPECT_THAT(Reports(), IsEmpty());
}

// Eight zero bytes are two counts of 0 with nothing after them. The load still goes through the
// steps and uploads two buffers of size 0, so a mesh without triangles ends up with a real vertex
// array like any other.
TEST_F(MeshTest, EightZeroBytesLoadEmptyBuffers)
{
    ASSERT_TRUE(Load(Bytes(8, 0)));

    EXPECT_EQ(fake::CountOf("glGenBuffers"), 2u);
    const std::vector<fake::Call> uploads = fake::CallsTo("glBufferData");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Argument(1), 0);
    EXPECT_EQ(uploads[1].Argument(1), 0);
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_EQ(mesh.triangleCount, 0u);
    EXPECT_EQ(mesh.vertexArrayId, kVertexArrayName);
    EXPECT_THAT(fake::OpenGl().liveBuffers, IsEmpty());
    EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(MeshTest, RelativePathWithForwardSlashes)
{
    folder.AddFolder("data");
    folder.Write("data\\floor.mesh", TwoTriangles());
    // Declared outside the block so that the result outlives the WorkingDirectory object. It
    // starts as the opposite of what is expected, so it cannot pass unless the load sets it.
    bool loaded = false;
    {
        const WorkingDirectory workingDirectory(folder.Path());
        ASSERT_TRUE(workingDirectory.Entered());

        loaded = LoadMesh(mesh, "data/floor.mesh");
    }

    EXPECT_TRUE(loaded);
    EXPECT_EQ(mesh.triangleCount, 2u);
}

TEST_F(MeshTest, LoadsAFileOpenForWriting)
{
    path = folder.Write("shared.mesh", TwoTriangles());
    // Windows refuses a second open whose share mode does not allow the access an existing handle
    // holds. This handle holds write access, so the load succeeds only if it opens the file with
    // write sharing allowed. The share mode given here lets the load read in turn.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    const bool loaded = LoadMesh(mesh, path.c_str());

    // Closed before the checks, so the handle is released whatever the load returned.
    CloseHandle(writer);
    EXPECT_TRUE(loaded);
    EXPECT_THAT(Reports(), IsEmpty());
}

// Files that cannot be loaded: one report, no OpenGL call, the record left as it was

class MeshFileProblemTest : public MeshTest
{
protected:
    // What the load leaves besides its one report, whose text `expected` is.
    void ExpectOnlyTheReport(const std::string& expected)
    {
        EXPECT_THAT(fake::CallNames(), ElementsAreArray(kReport)) << "no OpenGL call";
        EXPECT_THAT(Reports(), ElementsAre(expected));
        // Guards the index on the next line. An assertion in a helper ends only the helper, so the
        // calling test would carry on after it.
        ASSERT_EQ(fake::MessageBoxes().size(), 1u);
        EXPECT_EQ(fake::MessageBoxes()[0].text, expected);
        // The record must stay at its initial zeros: a count written before the file was found
        // good would show up here.
        EXPECT_EQ(mesh.vertexCount, 0u);
        EXPECT_EQ(mesh.triangleCount, 0u);
        EXPECT_EQ(mesh.vertexArrayId, 0u);
    }
};

TEST_F(MeshFileProblemTest, MissingFileIsReportedWithoutOpenGl)
{
    path = folder.PathOf("missing.mesh");

    EXPECT_FALSE(LoadMesh(mesh, path.c_str()));

    ExpectOnlyTheReport("The mesh file \"" + path + "\" couldn't be opened for reading");
}

// A file that gives fewer bytes than its size, as one that shrinks after its size was taken does.
TEST_F(MeshFileProblemTest, ShortReadIsReportedWithBothCounts)
{
    // The file is looked for on the machine rather than written, and the search gives the size and
    // the byte count that the report must quote. Finding none fails the test and lists what was
    // tried, so the case cannot go unnoticed.
    const ShortReadFile file = FindShortReadFile();
    ASSERT_FALSE(file.path.empty()) << "no file here gives fewer bytes than its size:" << file.tried;

    EXPECT_FALSE(LoadMesh(mesh, file.path.c_str()));

    ExpectOnlyTheReport("The mesh file \"" + file.path + "\" couldn't be read whole: only " +
                        std::to_string(file.bytesRead) + " of its " + std::to_string(file.size) +
                        " bytes could be read");
}

// Runs once for each entry of the shared table, which supplies both the broken bytes and the exact
// sentence the load has to report.
class BrokenMeshFileLoadTest : public MeshFileProblemTest,
                               public ::testing::WithParamInterface<broken_mesh_files::BrokenMeshFile>
{
};

// Loaded as the program loads its own, by a path relative to the working directory, so that the
// report names the file exactly as the table's sentence does.
TEST_P(BrokenMeshFileLoadTest, IsReportedWithoutOpenGl)
{
    folder.AddFolder(broken_mesh_files::kFolder);
    folder.Write(broken_mesh_files::kPath, GetParam().bytes);
    // Starts as true, so the expectation of false can be met only by the load's own result.
    bool loaded = true;
    {
        const WorkingDirectory workingDirectory(folder.Path());
        ASSERT_TRUE(workingDirectory.Entered());

        loaded = LoadMesh(mesh, broken_mesh_files::kPath);
    }

    EXPECT_FALSE(loaded);
    ExpectOnlyTheReport(GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(SharedTable, BrokenMeshFileLoadTest, ::testing::ValuesIn(broken_mesh_files::Files()),
                         test_cases::ByName());

// Files too large for memory. Only a 32-bit process is sure to lack the room; a 64-bit one
// could read them.

TEST_F(MeshTest, TooLargeForMemoryIsReported)
{
    if (sizeof(void*) != 4)
    {
        GTEST_SKIP() << "a 64-bit process may have room for the file";
    }
    // 0x7FFFFFF0 is 2147483632 bytes, the number the report quotes. It fits a 32-bit size, so the
    // load gets as far as asking for the memory and fails there.
    path = folder.WriteZeros("huge.mesh", 0x7FFFFFF0);

    EXPECT_FALSE(LoadMesh(mesh, path.c_str()));

    EXPECT_THAT(fake::CallNames(), ElementsAreArray(kReport)) << "no OpenGL call";
    EXPECT_THAT(Reports(), ElementsAre("Failed to allocate 2147483632 bytes to read the mesh file \"" + path + "\""));
    EXPECT_EQ(mesh.vertexArrayId, 0u);
}

TEST_F(MeshTest, BeyondTheAddressSpaceIsRefused)
{
    if (sizeof(void*) != 4)
    {
        GTEST_SKIP() << "a 64-bit process can address the file";
    }
    // 0x100000008 is 8 more than a 32-bit size can count. Cut to 32 bits it would be 8, and eight
    // zero bytes load as an empty mesh, so a load that dropped the upper bits would wrongly
    // succeed on this file of zeros.
    path = folder.WriteZeros("larger.mesh", 0x100000008);

    EXPECT_FALSE(LoadMesh(mesh, path.c_str()));

    EXPECT_THAT(fake::CallNames(), ElementsAreArray(kReport)) << "no OpenGL call";
    EXPECT_THAT(Reports(),
                ElementsAre("The mesh file \"" + path + "\" is too large to read: it is 4294967304 bytes long"));
}

// A failing step: its one report, no later step, the clean-up, and nothing left but the
// vertex array

struct StepFailureCase
{
    const char* name;
    // Counts from 1, so it is also the number of checked steps that run, the failing one included.
    std::size_t step;
    const char* function;
    // Which call of that function fails: the steps call some functions twice.
    int callNumber;
    GLenum error;
    // The report's text up to the error: the test appends the text of `error` to it.
    const char* prefix;
};

class MeshStepFailureTest : public MeshTest, public ::testing::WithParamInterface<StepFailureCase>
{
};

TEST_P(MeshStepFailureTest, IsReportedSkipsRestCleansUp)
{
    const StepFailureCase& failure = GetParam();
    fake::Script& script = fake::On(failure.function);
    // The scripted errors are used up in order, one per call. For the colour pointer, callNumber
    // is 2, so one GL_NO_ERROR lets the position's call pass and the error meets the second call.
    for (int call = 1; call < failure.callNumber; ++call)
    {
        script.RaisesGlError({GL_NO_ERROR});
    }
    script.RaisesGlError({failure.error});

    EXPECT_FALSE(Load(TwoTriangles()));

    EXPECT_THAT(Reports(), ElementsAre(failure.prefix + GlErrorText(failure.error)));
    // The failing step and its check are still in the list; nothing after them is. A failure at
    // step 10 gives 20 names, then 2 for the report, 2 for the unbinding and 4 for two deletions,
    // 28 in all.
    std::vector<std::string> expected = CheckedStepCalls(failure.step);
    Append(expected, kReport);
    Append(expected, kUnbind);
    // The vertex buffer gets its name in step 3 and the index buffer in step 10. The fake hands
    // out a name even when the generating call raises an error, so a failure in those very steps
    // must delete the name as well.
    if (failure.step >= 3)
    {
        Append(expected, kDeleteBuffer);
    }
    if (failure.step >= 10)
    {
        Append(expected, kDeleteBuffer);
    }
    ASSERT_THAT(fake::CallNames(), ElementsAreArray(expected));
    EXPECT_EQ(fake::CallsTo("glBindVertexArray").back().Argument(0), 0);

    EXPECT_THAT(fake::OpenGl().liveBuffers, IsEmpty());
    EXPECT_EQ(mesh.vertexArrayId, kVertexArrayName) << "kept, for shut-down to delete";
    // The counts are expected even when step 1 fails, so they are set before the first OpenGL call
    // and do not show that the load succeeded.
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.triangleCount, 2u);
}

// One row for each entry of the step table, in the same order. From step 8 on the function has
// been called once before, which is why those rows fail call 2.
INSTANTIATE_TEST_SUITE_P(
    Steps, MeshStepFailureTest,
    ::testing::Values(StepFailureCase{"GenVertexArray", 1, "glGenVertexArrays", 1, GL_INVALID_VALUE,
                                      "OpenGL failed to get an unused vertex array ID: "},
                      StepFailureCase{"BindVertexArray", 2, "glBindVertexArray", 1, GL_INVALID_OPERATION,
                                      "OpenGL failed to bind the vertex array: "},
                      StepFailureCase{"GenVertexBuffer", 3, "glGenBuffers", 1, GL_INVALID_VALUE,
                                      "OpenGL failed to get an unused vertex buffer ID: "},
                      StepFailureCase{"BindVertexBuffer", 4, "glBindBuffer", 1, GL_INVALID_OPERATION,
                                      "OpenGL failed to bind the vertex buffer: "},
                      StepFailureCase{"VertexBufferData", 5, "glBufferData", 1, GL_OUT_OF_MEMORY,
                                      "OpenGL failed to allocate the vertex buffer: "},
                      StepFailureCase{"PositionPointer", 6, "glVertexAttribPointer", 1, GL_INVALID_VALUE,
                                      "OpenGL failed to set the POSITION vertex attribute: "},
                      StepFailureCase{"EnablePosition", 7, "glEnableVertexAttribArray", 1, GL_INVALID_OPERATION,
                                      "OpenGL failed to enable the POSITION vertex attribute: "},
                      StepFailureCase{"ColourPointer", 8, "glVertexAttribPointer", 2, GL_INVALID_ENUM,
                                      "OpenGL failed to set the COLOR0 vertex attribute: "},
                      StepFailureCase{"EnableColour", 9, "glEnableVertexAttribArray", 2, GL_INVALID_VALUE,
                                      "OpenGL failed to enable the COLOR0 vertex attribute: "},
                      StepFailureCase{"GenIndexBuffer", 10, "glGenBuffers", 2, GL_INVALID_VALUE,
                                      "OpenGL failed to get an unused index buffer ID: "},
                      StepFailureCase{"BindIndexBuffer", 11, "glBindBuffer", 2, GL_INVALID_OPERATION,
                                      "OpenGL failed to bind the index buffer: "},
                      StepFailureCase{"IndexBufferData", 12, "glBufferData", 2, GL_OUT_OF_MEMORY,
                                      "OpenGL failed to allocate the index buffer: "}),
    test_cases::ByName());

TEST_F(MeshTest, UnnamedVertexArrayNeedsNoCleanUp)
{
    // The fake hands out the name 0 first, as a driver leaves the name when generation fails.
    fake::OpenGl().nextName = 0;
    // Unlike the GenVertexArray row, where the fake still gives the name 1, the mesh ends up with
    // 0 here. With no array there is nothing to unbind, so the calls stop after the report.
    fake::On("glGenVertexArrays").RaisesGlError({GL_INVALID_VALUE});

    EXPECT_FALSE(Load(TwoTriangles()));

    EXPECT_THAT(fake::CallNames(), ElementsAre("glGenVertexArrays", "glGetError", "OutputDebugStringA", "MessageBoxA"));
    EXPECT_EQ(mesh.vertexArrayId, 0u);
}

// A failing clean-up call

struct CleanUpFailureCase
{
    const char* name;
    // Run inside the test body, after the fixture's reset. Applied while the table is being built,
    // its effect on the fake would be wiped out.
    std::function<void()> script;
    std::vector<std::string> reports;
    // Whose names glDeleteBuffers was given, in order.
    std::vector<double> deleted;
    // The buffer names still alive in the fake after the load.
    std::set<GLuint> namesLeft;
};

class MeshCleanUpFailureTest : public MeshTest, public ::testing::WithParamInterface<CleanUpFailureCase>
{
};

// The steps may all have succeeded and the load still has to return false, because a clean-up call
// failed. The vertex array's name stays in the mesh in each case.
TEST_P(MeshCleanUpFailureTest, IsReportedAndFailsTheLoad)
{
    const CleanUpFailureCase& failure = GetParam();
    failure.script();

    EXPECT_FALSE(Load(TwoTriangles()));

    EXPECT_THAT(Reports(), ElementsAreArray(failure.reports));
    std::vector<double> deleted;
    for (const fake::Call& call : fake::CallsTo("glDeleteBuffers"))
    {
        // Collected from the calls and not from the names left, since a deletion that raises an
        // error is still a call that was made.
        deleted.push_back(call.Argument(2));
    }
    EXPECT_THAT(deleted, ElementsAreArray(failure.deleted));
    EXPECT_EQ(fake::OpenGl().liveBuffers, failure.namesLeft);
    EXPECT_EQ(mesh.vertexArrayId, kVertexArrayName);
}

// A failed unbinding stops the clean-up, so the buffers stay alive and no deletion is tried. A
// failed deletion does not stop it: the index buffer is deleted even when the vertex buffer's
// deletion raised an error. The fake removes the name despite the scripted error, so nothing is
// left in those cases.
INSTANTIATE_TEST_SUITE_P(
    CleanUp, MeshCleanUpFailureTest,
    ::testing::Values(
        CleanUpFailureCase{"UnbindEndsTheCleanUp",
                           [] {
                               // The first entry lets the binding in step 2 pass; the second meets
                               // the unbinding.
                               fake::On("glBindVertexArray").RaisesGlError({GL_NO_ERROR, GL_INVALID_OPERATION});
                           },
                           {"OpenGL failed to unbind the vertex array: " + GlErrorText(GL_INVALID_OPERATION)},
                           {},
                           {kVertexBufferName, kIndexBufferName}},
        CleanUpFailureCase{"UnbindAfterAFailedStep",
                           []
                           {
                               // Step 5 fails before the index buffer has a name, so only the
                               // vertex buffer is left. Both failures are reported, the step's
                               // first.
                               fake::On("glBufferData").RaisesGlError({GL_OUT_OF_MEMORY});
                               fake::On("glBindVertexArray").RaisesGlError({GL_NO_ERROR, GL_INVALID_OPERATION});
                           },
                           {"OpenGL failed to allocate the vertex buffer: " + GlErrorText(GL_OUT_OF_MEMORY),
                            "OpenGL failed to unbind the vertex array: " + GlErrorText(GL_INVALID_OPERATION)},
                           {},
                           {kVertexBufferName}},
        CleanUpFailureCase{"VertexBufferDeletion",
                           [] { fake::On("glDeleteBuffers").RaisesGlError({GL_INVALID_VALUE}); },
                           {"OpenGL failed to delete the vertex buffer: " + GlErrorText(GL_INVALID_VALUE)},
                           {kVertexBufferName, kIndexBufferName},
                           {}},
        CleanUpFailureCase{"IndexBufferDeletion",
                           [] {
                               fake::On("glDeleteBuffers").RaisesGlError({GL_NO_ERROR, GL_INVALID_VALUE});
                           },
                           {"\nOpenGL failed to delete the index buffer: " + GlErrorText(GL_INVALID_VALUE)},
                           {kVertexBufferName, kIndexBufferName},
                           {}},
        CleanUpFailureCase{"BothDeletions",
                           [] {
                               fake::On("glDeleteBuffers").RaisesGlError({GL_INVALID_VALUE, GL_INVALID_OPERATION});
                           },
                           {"OpenGL failed to delete the vertex buffer: " + GlErrorText(GL_INVALID_VALUE),
                            "\nOpenGL failed to delete the index buffer: " + GlErrorText(GL_INVALID_OPERATION)},
                           {kVertexBufferName, kIndexBufferName},
                           {}}),
    test_cases::ByName());
} // namespace
