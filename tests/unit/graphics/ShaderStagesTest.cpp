/*
 * Checks ReadShaderSource and the two stage loaders against fakes that record Windows, heap and
 * OpenGL calls and play scripted failures. The reader's tests follow a file's bytes into a heap
 * buffer with a NUL behind them, and settle who frees it and which failure text comes back. The
 * stage tests run both loaders through the same cases, from the compiler query and the read to
 * compiling, attaching and deleting, and look closely at what is called after a report. Failures
 * have to be scripted after the fakes are reset and before the call under test.
 */
#include "graphics/ShaderStages.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"
#include "support/CaseNames.h"
#include "support/FakeOpenGlTable.h"
#include "support/SystemTexts.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{
using test_cases::operator<<;

// Mixes CR LF with bare LF and ends in two bytes above 0x7F and a control byte, so any conversion
// on the way in changes it. It is 33 bytes long and holds no NUL, so its text can be compared
// through a plain C string.
const std::string kSource = "#version 130\r\nvoid main()\n{\n}\n\xC3\xA9\x01";
// Differs from 1, the first name the fake gives a shader, so a call with program and shader
// swapped cannot pass the checks.
const GLuint kProgram = 77;

// ReadShaderSource

class ReadShaderSourceTest : public ::testing::Test
{
protected:
    void SetUp() override { fake::Reset(); }

    // The files are real ones on disk; the fakes record the calls that read them and can replace
    // the results.
    TemporaryFolder folder;
};

TEST_F(ReadShaderSourceTest, ReadsBytesAndAppendsANul)
{
    const std::string path = folder.Write("stage.glsl", kSource);
    char* source = nullptr;
    std::uint32_t size = 0;
    // A marker that shows a successful read leaves the caller's message alone and does not clear
    // it.
    std::string errorMessage = "untouched";

    ASSERT_TRUE(ReadShaderSource(path.c_str(), source, size, &errorMessage));

    ASSERT_NE(source, nullptr);
    // The size counts the NUL: 33 bytes of text give 34. A caller that wants the length of the
    // text has to subtract one.
    ASSERT_EQ(size, kSource.size() + 1);
    EXPECT_EQ(std::string(source, kSource.size()), kSource) << "no conversion of encoding or line ends";
    EXPECT_EQ(source[kSource.size()], '\0');
    EXPECT_EQ(errorMessage, "untouched");
    // The size is taken before the buffer is allocated, one read fills it, and the handle is
    // closed last. Freeing is not in the list because the buffer passes to the caller.
    EXPECT_THAT(fake::CallNames(), ElementsAre("CreateFileA", "GetFileSizeEx", "malloc", "ReadFile", "CloseHandle"));

    const fake::Call open = fake::CallsTo("CreateFileA").at(0);
    EXPECT_EQ(open.Text(0), path);
    EXPECT_EQ(open.Argument(1), FILE_GENERIC_READ);
    EXPECT_EQ(open.Argument(2), FILE_SHARE_READ);
    EXPECT_EQ(open.Argument(3), 0) << "no security attributes";
    EXPECT_EQ(open.Argument(4), OPEN_EXISTING);
    EXPECT_EQ(open.Argument(5), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(open.Argument(6), 0) << "no template file";
    EXPECT_EQ(fake::CallsTo("malloc").at(0).Argument(0), kSource.size() + 1);
    const fake::Call read = fake::CallsTo("ReadFile").at(0);
    // Recorded arguments are numbers, so the pointer is turned into one before it can be compared.
    EXPECT_EQ(read.Argument(1), static_cast<double>(reinterpret_cast<std::uintptr_t>(source)))
        << "read straight into the buffer";
    EXPECT_EQ(read.Argument(2), kSource.size() + 1) << "one byte more than the file holds";
    // The buffer comes from malloc and belongs to the caller, so it has to go back through free
    // and not delete.
    free(source);
}

// An empty file is not a failure: the buffer is one byte long and holds the NUL. The null message
// pointer is allowed too.
TEST_F(ReadShaderSourceTest, EmptyFileGivesOnlyTheNul)
{
    const std::string path = folder.Write("empty.glsl", "");
    char* source = nullptr;
    std::uint32_t size = 0;

    ASSERT_TRUE(ReadShaderSource(path.c_str(), source, size, nullptr));

    ASSERT_EQ(size, 1u);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source[0], '\0');
    free(source);
}

// The size is taken before the one read, and the file can change in between: a read that comes
// up short gives fewer bytes than the size, a file that grew more than the buffer holds.
struct SizeChangeCase
{
    const char* name;
    LONGLONG sizeTaken;
    // How many of the file's first bytes the text holds.
    std::size_t textLength;
};

// With 53 as the size taken, 33 bytes arrive and the NUL must follow them, not sit at the buffer's
// end. With 28 taken, the buffer has 29 bytes and the read can fill them all from a 33-byte file,
// so the NUL must replace the last byte and leave 28 bytes of text.
const SizeChangeCase kSizeChanges[] = {
    {"ReadComesUpShort", static_cast<LONGLONG>(kSource.size()) + 20, kSource.size()},
    {"FileGrew", static_cast<LONGLONG>(kSource.size()) - 5, kSource.size() - 5},
};

class ReadShaderSourceSizeChangeTest : public ReadShaderSourceTest, public ::testing::WithParamInterface<SizeChangeCase>
{
};

TEST_P(ReadShaderSourceSizeChangeTest, TextEndsAfterTheBytesRead)
{
    const SizeChangeCase& change = GetParam();
    const std::string path = folder.Write("stage.glsl", kSource);
    // The file keeps its 33 bytes and only the reported size differs, which has the same effect as
    // a change between the two calls.
    fake::Windows().fileSizeOverride = change.sizeTaken;
    // What the read does not write must not pass for text, nor end it by chance.
    fake::Heap().fillNewBlocks = '#';
    char* source = nullptr;
    std::uint32_t size = 0;

    ASSERT_TRUE(ReadShaderSource(path.c_str(), source, size, nullptr));

    ASSERT_NE(source, nullptr);
    EXPECT_EQ(size, change.sizeTaken + 1) << "the buffer keeps the size taken";
    EXPECT_EQ(fake::CountOf("ReadFile"), 1u);
    // Built up to the first NUL. A terminator in the wrong place would leave '#' characters or an
    // extra byte of the file in the text.
    EXPECT_EQ(std::string(source), kSource.substr(0, change.textLength));
    free(source);
}

INSTANTIATE_TEST_SUITE_P(EachChange, ReadShaderSourceSizeChangeTest, ::testing::ValuesIn(kSizeChanges),
                         test_cases::ByName());

struct ReadFailureCase
{
    const char* name;
    // Takes the path as a parameter because the temporary folder's path is known only once the
    // test runs, long after this table is built.
    std::function<void()> script;
    // The expected text, from the path that was read.
    std::function<std::string(const std::string& path)> text;
    // Whether a handle was obtained, which decides if the file is written at all and how many
    // CloseHandle calls are expected.
    bool opened;
};

// The first row needs no script, since its file is simply missing. Cut to 32 bits, the size
// 0x100000005 would become 5, and 0xFFFFFFFF plus the NUL would become 0. Either would ask for a
// far smaller buffer than the file needs, so both sizes must be refused with the true number in
// the text.
const ReadFailureCase kReadFailures[] = {
    {"Open", [] {},
     [](const std::string&) { return "Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND); },
     false},
    {"Size", [] { fake::On("GetFileSizeEx").Fails(0, ERROR_ACCESS_DENIED); },
     [](const std::string&) { return "Windows failed to get the size of shader: " + SystemText(ERROR_ACCESS_DENIED); },
     true},
    {"Allocation", [] { fake::On("malloc").Returns({0}); },
     [](const std::string& path) {
         return "Failed to allocate " + std::to_string(kSource.size() + 1) + " bytes to read in the shader program " +
                path;
     },
     true},
    {"Read", [] { fake::On("ReadFile").Fails(0, ERROR_LOCK_VIOLATION); },
     [](const std::string&)
     { return "Windows failed to read the contents of shader: " + SystemText(ERROR_LOCK_VIOLATION); },
     true},
    // A size whose count with the NUL does not fit 32 bits would wrap.
    {"SizeBeyond32Bits", [] { fake::Windows().fileSizeOverride = 0x100000005LL; },
     [](const std::string& path)
     { return "The shader program " + path + " is too large to read in (4294967301 bytes)"; },
     true},
    {"SizeWhosePlusOneIs2To32", [] { fake::Windows().fileSizeOverride = 0xFFFFFFFFLL; },
     [](const std::string& path)
     { return "The shader program " + path + " is too large to read in (4294967295 bytes)"; },
     true},
};

class ReadShaderSourceFailureTest : public ReadShaderSourceTest, public ::testing::WithParamInterface<ReadFailureCase>
{
};

TEST_P(ReadShaderSourceFailureTest, DescribesItAndLeavesNothing)
{
    const ReadFailureCase& failure = GetParam();
    const std::string path = failure.opened ? folder.Write("stage.glsl", kSource) : folder.PathOf("missing.glsl");
    failure.script();
    // An address that is not null, so the check below proves that the reader sets the pointer to
    // null itself when it fails.
    char* source = reinterpret_cast<char*>(1);
    std::uint32_t size = 0;
    std::string errorMessage;

    EXPECT_FALSE(ReadShaderSource(path.c_str(), source, size, &errorMessage));

    EXPECT_EQ(errorMessage, failure.text(path));
    EXPECT_EQ(source, nullptr);
    // The handle must be closed once on each failure after the open, and never when the open
    // itself failed.
    EXPECT_EQ(fake::CountOf("CloseHandle"), failure.opened ? 1u : 0u);
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty());
    EXPECT_TRUE(fake::MessageBoxes().empty()) << "the reader reports nothing itself";
}

INSTANTIATE_TEST_SUITE_P(EachFailure, ReadShaderSourceFailureTest, ::testing::ValuesIn(kReadFailures),
                         test_cases::ByName());

TEST_F(ReadShaderSourceTest, AsksForTheLargestSizeInFull)
{
    const std::string path = folder.Write("stage.glsl", kSource);
    // One more byte for the NUL gives 4294967295, the largest 32-bit number, so this is the
    // biggest size the reader accepts. The scripted null from malloc keeps the test from really
    // taking 4 GB.
    fake::Windows().fileSizeOverride = 0xFFFFFFFELL;
    fake::On("malloc").Returns({0});
    char* source = nullptr;
    std::uint32_t size = 0;
    std::string errorMessage;

    EXPECT_FALSE(ReadShaderSource(path.c_str(), source, size, &errorMessage));

    EXPECT_EQ(fake::CallsTo("malloc").at(0).Argument(0), 4294967295.0);
    EXPECT_EQ(errorMessage, "Failed to allocate 4294967295 bytes to read in the shader program " + path);
}

// The one failure here that still hands over a buffer: the text was read whole before the close
// failed. A caller must therefore free the pointer after a false result as well, and cannot take
// false to mean null.
TEST_F(ReadShaderSourceTest, FailedCloseKeepsTheText)
{
    const std::string path = folder.Write("stage.glsl", kSource);
    fake::On("CloseHandle").Fails(0, ERROR_INVALID_HANDLE);
    char* source = nullptr;
    std::uint32_t size = 0;
    std::string errorMessage;

    EXPECT_FALSE(ReadShaderSource(path.c_str(), source, size, &errorMessage));

    EXPECT_EQ(errorMessage, "Windows failed to close the shader file handle: " + SystemText(ERROR_INVALID_HANDLE));
    ASSERT_NE(source, nullptr) << "the caller frees it";
    ASSERT_EQ(size, kSource.size() + 1);
    EXPECT_EQ(std::string(source), std::string(kSource.c_str()));
    // Compares the NUL too, as the length is one more than the text and std::string keeps a
    // terminator behind its data.
    EXPECT_EQ(std::memcmp(source, kSource.data(), kSource.size() + 1), 0);
    free(source);
}

// Two failures in a row: the close is still tried after the failed read, but its error must not
// replace the text that names the real cause. The read's failure also decides the buffer's fate,
// so the pointer is null.
TEST_F(ReadShaderSourceTest, FailedCloseKeepsFirstFailure)
{
    const std::string path = folder.Write("stage.glsl", kSource);
    fake::On("ReadFile").Fails(0, ERROR_LOCK_VIOLATION);
    fake::On("CloseHandle").Fails(0, ERROR_INVALID_HANDLE);
    char* source = nullptr;
    std::uint32_t size = 0;
    std::string errorMessage;

    EXPECT_FALSE(ReadShaderSource(path.c_str(), source, size, &errorMessage));

    EXPECT_EQ(errorMessage, "Windows failed to read the contents of shader: " + SystemText(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(fake::CountOf("CloseHandle"), 1u);
}

// With a null message pointer the reader must not ask Windows for an error text that nobody will
// see. The cases cover a failure before, during and after the read.
TEST_F(ReadShaderSourceTest, ComposesNoUnwantedText)
{
    struct Case
    {
        const char* name;
        bool fileExists;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"open", false, [] {}},
        {"read", true, [] { fake::On("ReadFile").Fails(0, ERROR_LOCK_VIOLATION); }},
        {"close", true, [] { fake::On("CloseHandle").Fails(0, ERROR_INVALID_HANDLE); }},
    };
    for (const Case& failure : cases)
    {
        // Clears the script and the calls of the previous round. Otherwise the failed read of the
        // second case could carry over into the third.
        fake::Reset();
        const std::string path = failure.fileExists ? folder.Write("stage.glsl", kSource) : folder.PathOf("missing");
        failure.script();
        char* source = nullptr;
        std::uint32_t size = 0;

        EXPECT_FALSE(ReadShaderSource(path.c_str(), source, size, nullptr)) << failure.name;

        EXPECT_EQ(fake::CountOf("FormatMessageA"), 0u) << failure.name;
        // Null after the failed open and the failed read, which free accepts, and a real buffer
        // after the failed close.
        free(source);
    }
}

// The stage loaders

struct Stage
{
    const char* name;
    // Both loaders share this signature, which lets one test body run for either of them. The
    // effect is passed as const, so a loader can read the program's name but not change it.
    bool (*load)(const Effect&, const char*);
    GLenum type;
};

const Stage kStages[] = {
    {"Fragment", &LoadFragmentShader, GL_FRAGMENT_SHADER},
    {"Vertex", &LoadVertexShader, GL_VERTEX_SHADER},
};

// Runs its tests once for each stage, with a valid source file already written and an effect that
// holds a program name.
class StageTest : public ::testing::TestWithParam<Stage>
{
protected:
    void SetUp() override
    {
        // The reset goes first so that the function table is loaded into a clean fake, with shader
        // names starting at 1 again.
        fake::Reset();
        LoadFakeOpenGlFunctionTable();
        effect.programId = kProgram;
        sourcePath = folder.Write("stage.glsl", kSource);
    }
    void TearDown() override { ClearOpenGlFunctionTable(); }

    bool Load(const std::string& path) const { return GetParam().load(effect, path.c_str()); }
    bool Load() const { return Load(sourcePath); }

    // The stage's own text: the fragment one for the fragment stage, the vertex one otherwise.
    std::string Text(const std::string& fragmentText, const std::string& vertexText) const
    {
        return GetParam().type == GL_FRAGMENT_SHADER ? fragmentText : vertexText;
    }

    // Nothing that a stage acquires outlives it.
    static void ExpectEverythingReleased()
    {
        EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty());
        EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty());
    }

    TemporaryFolder folder;
    std::string sourcePath;
    Effect effect;
};

TEST_P(StageTest, CompilesAttachesAndDeletes)
{
    ASSERT_TRUE(Load());

    // The log is fetched between the two shader queries, so before the outcome of the compilation
    // is known and also when it succeeded. The source buffer is freed last, after the shader is
    // deleted, and the fake's heap record shows no free for the log's buffer.
    EXPECT_THAT(fake::CallNames(),
                ElementsAre("glGetBooleanv", "glGetError", "CreateFileA", "GetFileSizeEx", "malloc", "ReadFile",
                            "CloseHandle", "glCreateShader", "glGetError", "glShaderSource", "glGetError",
                            "glCompileShader", "glGetError", "glGetShaderiv", "glGetError", "glGetShaderInfoLog",
                            "glGetError", "glGetShaderiv", "glGetError", "glAttachShader", "glGetError",
                            "glDeleteShader", "glGetError", "free"));
    EXPECT_EQ(fake::CallsTo("glGetBooleanv").at(0).Argument(0), GL_SHADER_COMPILER);
    EXPECT_EQ(fake::CallsTo("CreateFileA").at(0).Text(0), sourcePath);
    EXPECT_EQ(fake::CallsTo("glCreateShader").at(0).Argument(0), GetParam().type);

    const GLuint shader = 1; // the fake's first name
    const fake::Call source = fake::CallsTo("glShaderSource").at(0);
    EXPECT_EQ(source.Argument(0), shader);
    EXPECT_EQ(source.Argument(1), 1) << "one string";
    EXPECT_EQ(source.Argument(3), 0) << "no lengths: the text is NUL-terminated";
    // With no lengths given, OpenGL reads the string up to its first NUL. This is what makes the
    // terminator added by the reader necessary.
    EXPECT_EQ(source.Text(0), std::string(kSource.c_str()));
    EXPECT_EQ(fake::CallsTo("glCompileShader").at(0).Argument(0), shader);
    const std::vector<fake::Call> queries = fake::CallsTo("glGetShaderiv");
    EXPECT_EQ(queries.at(0).Argument(1), GL_INFO_LOG_LENGTH);
    EXPECT_EQ(queries.at(1).Argument(1), GL_COMPILE_STATUS);
    const fake::Call attach = fake::CallsTo("glAttachShader").at(0);
    EXPECT_EQ(attach.Argument(0), kProgram);
    EXPECT_EQ(attach.Argument(1), shader);
    // Deleting right after the attach is allowed: OpenGL keeps an attached shader until it is
    // detached or the program goes, so the name need not be stored.
    EXPECT_EQ(fake::CallsTo("glDeleteShader").at(0).Argument(0), shader);
    EXPECT_TRUE(fake::MessageBoxes().empty());
    ExpectEverythingReleased();
}

TEST_P(StageTest, LogIsFetchedWholeAndDropped)
{
    fake::OpenGl().shaderInfoLog = "0:1(1): warning: extension used";
    // Taken after the log text is set, because that assignment can allocate as well and would
    // shift the index used below.
    const std::size_t allocationsBefore = AllocationsMadeSoFar();

    EXPECT_TRUE(Load());

    const fake::Call log = fake::CallsTo("glGetShaderInfoLog").at(0);
    // The text has 31 characters, so the length reported for it and the buffer size passed on are
    // both 32.
    EXPECT_EQ(log.Argument(1), fake::OpenGl().shaderInfoLog.size() + 1) << "the length counts the NUL";
    EXPECT_EQ(log.Argument(2), 0) << "no pointer for the written length";
    // The source's buffer, then the log's.
    EXPECT_EQ(SizeOfAllocation(allocationsBefore + 1), fake::OpenGl().shaderInfoLog.size() + 1);
    EXPECT_TRUE(fake::MessageBoxes().empty()) << "warnings show nothing";
}

// Emptiness is left for the compiler to judge: the loader passes the empty string on, and the
// failure that is reported is the compiler's own.
TEST_P(StageTest, EmptySourceIsCompiled)
{
    const std::string path = folder.Write("empty.glsl", "");
    fake::OpenGl().compileStatuses = {GL_FALSE};
    fake::OpenGl().shaderInfoLog = "0:1(1): error: no version";

    EXPECT_FALSE(Load(path));

    EXPECT_EQ(fake::CallsTo("malloc").at(0).Argument(0), 1) << "a one-byte buffer for the NUL";
    EXPECT_EQ(fake::CallsTo("glShaderSource").at(0).Text(0), "");
    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre(Text("The fragment shader failed to compile:\n0:1(1): error: no version",
                                 "The vertex shader failed to compile:\n0:1(1): error: no version")));
    ExpectEverythingReleased();
}

TEST_P(StageTest, MissingFileCreatesNoShader)
{
    const std::string path = folder.PathOf("missing.glsl");

    EXPECT_FALSE(Load(path));

    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre("Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND)));
    // The report gives the system's reason but not the file's name. Other failures of the reader,
    // such as a failed allocation, do quote the path.
    EXPECT_THAT(MessageBoxTexts().at(0), Not(HasSubstr("missing.glsl")));
    EXPECT_EQ(fake::CountOf("glCreateShader"), 0u);
    ExpectEverythingReleased();
}

// OpenGL gives a log length of 0 when there is no log. The fetch then still gets a valid pointer,
// and the report ends right after its line break.
TEST_P(StageTest, EmptyLogIsStillFetched)
{
    fake::OpenGl().compileStatuses = {GL_FALSE};
    fake::OpenGl().shaderInfoLog = "";

    EXPECT_FALSE(Load());

    const fake::Call log = fake::CallsTo("glGetShaderInfoLog").at(0);
    EXPECT_EQ(log.Argument(1), 0) << "the buffer size is the length, 0";
    EXPECT_EQ(log.Argument(2), 0);
    EXPECT_NE(log.Argument(3), 0) << "a buffer that holds the empty log's terminator";
    EXPECT_THAT(MessageBoxTexts(), ElementsAre(Text("The fragment shader failed to compile:\n",
                                                    "The vertex shader failed to compile:\n")));
    EXPECT_EQ(fake::CountOf("glAttachShader"), 0u);
    ExpectEverythingReleased();
}

// By the time the deletion fails the shader is attached and the program can use it. The failure is
// therefore reported but does not turn the result into false, and the source buffer is still
// freed.
TEST_P(StageTest, FailedDeleteStillSucceeds)
{
    fake::On("glDeleteShader").RaisesGlError({GL_INVALID_VALUE});

    EXPECT_TRUE(Load());

    EXPECT_EQ(fake::CountOf("glAttachShader"), 1u);
    EXPECT_THAT(MessageBoxTexts(), ElementsAre(Text("OpenGL failed to delete the fragment shader ID: ",
                                                    "OpenGL failed to delete the vertex shader ID: ") +
                                               GlErrorText(GL_INVALID_VALUE)));
    EXPECT_THAT(CallNamesAfter("MessageBoxA"), ElementsAre("free"));
}

// The reader returns false but leaves a buffer behind in this case. The loader has to free it
// although it never uses the text.
TEST_P(StageTest, FailedCloseCreatesNoShader)
{
    fake::On("CloseHandle").Fails(0, ERROR_INVALID_HANDLE);

    EXPECT_FALSE(Load());

    EXPECT_THAT(MessageBoxTexts(),
                ElementsAre("Windows failed to close the shader file handle: " + SystemText(ERROR_INVALID_HANDLE)));
    EXPECT_EQ(fake::CountOf("glCreateShader"), 0u);
    EXPECT_THAT(CallNamesAfter("MessageBoxA"), ElementsAre("free")) << "the text that was read is released";
    ExpectEverythingReleased();
}

TEST_P(StageTest, NoCompilerReportsOnce)
{
    fake::OpenGl().shaderCompiler = GL_FALSE;

    EXPECT_FALSE(Load());

    // The query comes before the file is opened, so nothing has been acquired yet and no clean-up
    // follows the report.
    EXPECT_THAT(fake::CallNames(), ElementsAre("glGetBooleanv", "glGetError", "OutputDebugStringA", "MessageBoxA"));
    EXPECT_THAT(MessageBoxTexts(), ElementsAre("Compiling shaders at run-time isn't supported on this implementation "
                                               "(this should never happen)"));
}

// Contexts before OpenGL 4.1 without GL_ARB_ES2_compatibility do not know the query; every
// desktop context has a compiler all the same.
TEST_P(StageTest, UnknownCompilerQueryStillCompiles)
{
    fake::OpenGl().knowsShaderCompilerQuery = false;

    EXPECT_TRUE(Load());

    EXPECT_THAT(fake::MessageBoxes(), IsEmpty());
    const std::vector<std::string> names = fake::CallNames();
    ASSERT_GE(names.size(), 3u);
    // After the failed query the loader goes straight on to open the file, without reporting
    // anything.
    EXPECT_THAT(std::vector<std::string>(names.begin(), names.begin() + 3),
                ElementsAre("glGetBooleanv", "glGetError", "CreateFileA"));
    EXPECT_EQ(fake::CountOf("glAttachShader"), 1u);
    EXPECT_EQ(fake::OpenGl().pendingError, 0u) << "the query's error is not left for a later check";
    ExpectEverythingReleased();
}

// The unknown query raises an error that must be taken off before the shader is created. If it
// were still pending, the check after glCreateShader could report the query's code in place of the
// one scripted here.
TEST_P(StageTest, CreateErrorAfterUnknownQuery)
{
    fake::OpenGl().knowsShaderCompilerQuery = false;
    fake::On("glCreateShader").RaisesGlError({GL_OUT_OF_MEMORY});

    EXPECT_FALSE(Load());

    EXPECT_THAT(MessageBoxTexts(), ElementsAre(Text("OpenGL failed to get an unused fragment shader ID: ",
                                                    "OpenGL failed to get an unused vertex shader ID: ") +
                                               GlErrorText(GL_OUT_OF_MEMORY)));
    ExpectEverythingReleased();
}

TEST_P(StageTest, ReportsInTheRendererForm)
{
    fake::OpenGl().compileStatuses = {GL_FALSE};
    fake::OpenGl().shaderInfoLog = "error";

    Load();

    const std::string text =
        Text("The fragment shader failed to compile:\nerror", "The vertex shader failed to compile:\nerror");
    // The debugger and the message box receive the same text, once each.
    EXPECT_THAT(fake::DebuggerOutput(), ElementsAre(text));
    const fake::MessageBoxCall box = fake::MessageBoxes().at(0);
    EXPECT_EQ(box.owner, 0);
    // The caption is a null pointer and not an empty string; Windows then shows its own default
    // title.
    EXPECT_FALSE(box.caption.has_value());
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
}

INSTANTIATE_TEST_SUITE_P(BothStages, StageTest, ::testing::ValuesIn(kStages), test_cases::ByName());

// Each failure of a stage, for both stages: its exact text, what happens after the report,
// and that nothing is left behind.
struct StageFailure
{
    const char* name;
    std::function<void()> script;
    // Both texts are kept in the row and the test picks one by the shader type, so a loader that
    // names the wrong stage fails.
    const char* fragmentText;
    const char* vertexText;
    // The OpenGL error code whose text follows, or 0 when the text stands alone.
    GLenum code;
    // The calls that follow the report: the clean-up.
    std::vector<std::string> cleanUp;
};

// The clean-up once a shader has a name: it is deleted, the deletion is checked, and the source
// buffer is freed last.
const std::vector<std::string> kDeleteAndFree = {"glDeleteShader", "glGetError", "free"};

// The first two rows differ in the name. A raised error still comes with a name, which must be
// deleted; a returned 0 names no shader, so only the buffer is freed and no error text is added.
// From there on, the clean-up is the same wherever the failure lies.
const StageFailure kStageFailures[] = {
    {"CreateShaderFails", [] { fake::On("glCreateShader").RaisesGlError({GL_INVALID_ENUM}); },
     "OpenGL failed to get an unused fragment shader ID: ", "OpenGL failed to get an unused vertex shader ID: ",
     GL_INVALID_ENUM, kDeleteAndFree},
    {"CreateShaderGivesZero",
     [] { fake::OpenGl().createShaderReturnsZero = true; },
     "OpenGL failed to get an unused fragment shader ID",
     "OpenGL failed to get an unused vertex shader ID",
     0,
     {"free"}},
    {"ShaderSourceFails", [] { fake::On("glShaderSource").RaisesGlError({GL_INVALID_VALUE}); },
     "OpenGL failed to set the fragment shader source code: ", "OpenGL failed to set the vertex shader source code: ",
     GL_INVALID_VALUE, kDeleteAndFree},
    {"CompileFails", [] { fake::On("glCompileShader").RaisesGlError({GL_INVALID_OPERATION}); },
     "OpenGL failed to compile the fragment shader source code: ",
     "OpenGL failed to compile the vertex shader source code: ", GL_INVALID_OPERATION, kDeleteAndFree},
    {"LogLengthQueryFails", [] { fake::On("glGetShaderiv").RaisesGlError({GL_INVALID_ENUM}); },
     "OpenGL failed to get the length of the fragment shader compilation info: ",
     "OpenGL failed to get the length of the vertex shader compilation info: ", GL_INVALID_ENUM, kDeleteAndFree},
    {"LogFetchFails", [] { fake::On("glGetShaderInfoLog").RaisesGlError({GL_INVALID_VALUE}); },
     "OpenGL failed to get compilation info of the fragment shader source code: ",
     "OpenGL failed to get compilation info of the vertex shader source code: ", GL_INVALID_VALUE, kDeleteAndFree},
    {"CompileStatusQueryFails",
     [] {
         // glGetShaderiv is called twice, first for the log's length and then for the compile
         // status. The 0 lets the first call pass, so the error meets the second.
         fake::On("glGetShaderiv").RaisesGlError({0, GL_INVALID_OPERATION});
     },
     "OpenGL failed to find out if compilation of the fragment shader source code succeeded: ",
     "OpenGL failed to find out if compilation of the vertex shader source code succeeded: ", GL_INVALID_OPERATION,
     kDeleteAndFree},
    {"CompileStatusIsFalse",
     []
     {
         fake::OpenGl().compileStatuses = {GL_FALSE};
         fake::OpenGl().shaderInfoLog = "0:3(5): error: syntax error, unexpected '}'";
     },
     "The fragment shader failed to compile:\n0:3(5): error: syntax error, unexpected '}'",
     "The vertex shader failed to compile:\n0:3(5): error: syntax error, unexpected '}'", 0, kDeleteAndFree},
    {"AttachFails", [] { fake::On("glAttachShader").RaisesGlError({GL_INVALID_OPERATION}); },
     "OpenGL failed to attach the fragment shader to the program: ",
     "OpenGL failed to attach the vertex shader to the program: ", GL_INVALID_OPERATION, kDeleteAndFree},
    // The allocation right after the log-length query is the log's: it must not be fetched into.
    {"LogBufferCannotBeAllocated",
     []
     {
         // The text has 18 characters, and the NUL makes the 19 that the report quotes.
         fake::OpenGl().shaderInfoLog = "a log of 19 bytes.";
         // The failure is armed as the query ends, so the source buffer already exists and the
         // log's buffer is the next allocation to be made.
         fake::On("glGetShaderiv").ThenRuns(FailNextAllocation);
     },
     "Failed to allocate 19 bytes for the compilation info of the fragment shader source code",
     "Failed to allocate 19 bytes for the compilation info of the vertex shader source code", 0, kDeleteAndFree},
    // The copy of a log longer than a string holds inline.
    {"LogCannotBeCopied",
     []
     {
         // At 43 characters the log is too long for the 15 that Microsoft's std::string stores in
         // place, so copying it has to allocate. A short log would be copied without allocating,
         // and the armed failure would not be met here.
         fake::OpenGl().shaderInfoLog = "0:3(5): error: syntax error, unexpected '}'";
         fake::On("glGetShaderInfoLog").ThenRuns(FailNextAllocation);
     },
     "Failed to copy the compilation info of the fragment shader",
     "Failed to copy the compilation info of the vertex shader", 0, kDeleteAndFree},
};

// Set up like StageTest but with a pair as its parameter, so each failure runs against each stage:
// 11 rows and 2 stages make 22 tests.
class StageFailureRows : public ::testing::TestWithParam<std::tuple<Stage, StageFailure>>
{
protected:
    void SetUp() override
    {
        fake::Reset();
        LoadFakeOpenGlFunctionTable();
        effect.programId = kProgram;
        sourcePath = folder.Write("stage.glsl", kSource);
    }
    void TearDown() override
    {
        ClearOpenGlFunctionTable();
        // A test may end with an allocation failure still armed. Left on, it would hit an
        // allocation in some later test.
        StopFailingAllocations();
    }

    TemporaryFolder folder;
    std::string sourcePath;
    Effect effect;
};

TEST_P(StageFailureRows, IsReportedThenCleansUp)
{
    const Stage& stage = std::get<0>(GetParam());
    const StageFailure& failure = std::get<1>(GetParam());
    failure.script();

    EXPECT_FALSE(stage.load(effect, sourcePath.c_str()));

    std::string text = stage.type == GL_FRAGMENT_SHADER ? failure.fragmentText : failure.vertexText;
    if (failure.code != 0)
    {
        text += GlErrorText(failure.code);
    }
    EXPECT_THAT(MessageBoxTexts(), ElementsAre(text));
    // Compares the whole tail of calls after the report, which also shows that no further step is
    // tried once one has failed.
    EXPECT_THAT(CallNamesAfter("MessageBoxA"), ::testing::ElementsAreArray(failure.cleanUp));
    EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty());
    EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty()) << "the source and log buffers are released";
    // The row for the attach is left out because there the call is made and raises the error
    // itself. The name is turned into a std::string so that the characters are compared and not
    // two pointers.
    if (std::string(failure.name) != "AttachFails")
    {
        EXPECT_EQ(fake::CountOf("glAttachShader"), 0u) << "a failure before the attach leaves the program untouched";
    }
}

// The generator joins the two names, as in "FragmentCreateShaderFails". GoogleTest needs a unique
// name for each parameter, and neither part is unique alone.
INSTANTIATE_TEST_SUITE_P(BothStages, StageFailureRows,
                         ::testing::Combine(::testing::ValuesIn(kStages), ::testing::ValuesIn(kStageFailures)),
                         [](const ::testing::TestParamInfo<std::tuple<Stage, StageFailure>>& testInfo)
                         { return std::string(std::get<0>(testInfo.param).name) + std::get<1>(testInfo.param).name; });
} // namespace
