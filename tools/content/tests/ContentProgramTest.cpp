// krv_content as a user runs it: its options, the exit code of each failure, two runs into one
// folder, and what it says of a replaced file's other names.

#include "NonFileEntries.h"
#include "ToolTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using tool_tests::RunProgram;
using tool_tests::RunResult;
using tool_tests::TemporaryFolder;

const std::vector<std::string> kContentNames = {"floor.mesh", "mesheffect.effect", "torus.mesh",
                                                "transparentEffect.effect", "transparentObject.mesh"};

// "{tmp}" is the test's folder and "{effects}" the committed description.
std::string Expand(const std::string& text, const TemporaryFolder& folder)
{
    return tool_tests::Expanded(text, {{"{tmp}", folder.Path()}, {"{effects}", KRV_EFFECTS_DESCRIPTION}});
}

struct FailureCase
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* err;
};

void PrintTo(const FailureCase& c, std::ostream* stream)
{
    *stream << c.name;
}

const FailureCase kFailures[] = {
    {"NoArguments",
     {},
     2,
     "krv_content: expected EFFECTS_DESCRIPTION and OUTPUT_FOLDER, but got 0 arguments\n"
     "Try 'krv_content --help'.\n"},
    {"UnknownOption",
     {"--tesselation", "reference", "{effects}", "{tmp}/out"},
     2,
     "krv_content: unknown option '--tesselation'\nTry 'krv_content --help'.\n"},
    {"TessellationTwice",
     {"--tessellation", "shipped", "--tessellation=coarse", "{effects}", "{tmp}/out"},
     2,
     "krv_content: option '--tessellation' is given more than once\nTry 'krv_content --help'.\n"},
    {"UnknownTessellation",
     {"--tessellation=fine", "{effects}", "{tmp}/out"},
     2,
     "krv_content: --tessellation needs one of shipped, reference, coarse and coarse-hole, but got 'fine'\n"
     "Try 'krv_content --help'.\n"},
    {"MissingDescription",
     {"{tmp}/missing.txt", "{tmp}/out"},
     3,
     "krv_content: cannot open \"{tmp}/missing.txt\": No such file or directory\n"},
    {"MalformedDescription",
     {"{tmp}/broken.txt", "{tmp}/out"},
     1,
     "krv_content: \"{tmp}/broken.txt\": line 2: expected [file name] or key = value\n"},
    {"OutputFolderIsAFile",
     {"{effects}", "{tmp}/broken.txt"},
     3,
     "krv_content: cannot create the folder \"{tmp}/broken.txt\": Not a directory\n"},
    {"FolderWhereAMeshGoes",
     {"{effects}", "{tmp}/taken"},
     3,
     "krv_content: cannot write \"{tmp}/taken/torus.mesh\": it is a folder, not a file\n"},
};

class ContentFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        tool_tests::WriteTextFile(folder.Path("broken.txt"), "[a.effect]\njust words\n");
        std::filesystem::create_directories(folder.Path("taken/torus.mesh"));
    }

    TemporaryFolder folder;
};

// Each failure has its own exit code (the tools' one table): 1 for a file that is malformed, 2 for
// a misuse, 3 for a file that cannot be read or written.
TEST_P(ContentFailure, EndsWithItsExitCodeAndMessage)
{
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
    {
        arguments.push_back(Expand(argument, folder));
    }

    const RunResult result = RunProgram(KRV_CONTENT_PROGRAM, arguments);

    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.err, Expand(GetParam().err, folder));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(tool_tests::FileExists(folder.Path("out")));
    EXPECT_EQ(tool_tests::FolderEntries(folder.Path("taken")), (std::vector<std::string>{"torus.mesh"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(ContentProgram, WritesTheContentAndSaysSo)
{
    TemporaryFolder folder;

    const RunResult result =
        RunProgram(KRV_CONTENT_PROGRAM, {"--tessellation=shipped", KRV_EFFECTS_DESCRIPTION, folder.Path("out")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, ::testing::HasSubstr(folder.Path("out") + "/torus.mesh: "));
    EXPECT_EQ(tool_tests::FolderEntries(folder.Path("out")), kContentNames);
}

// A run that finds the folder held by another (its lock taken here) says that it waits, writes
// nothing meanwhile, and writes its whole set once the other has ended.
TEST(ContentProgram, WaitsForAnotherRunIntoTheSameFolder)
{
    TemporaryFolder folder;
    const std::string out = folder.Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(out));
    const int held = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
    const std::string waiting = "krv_content: note: waiting for another run that writes into \"" + out + "\" to end\n";

    tool_tests::StartedProgram second(KRV_CONTENT_PROGRAM, {KRV_EFFECTS_DESCRIPTION, out});

    const bool saidSo = tool_tests::WaitUntil([&] { return second.ErrSoFar() == waiting; }, 60);
    const std::vector<std::string> namesWhileWaiting = tool_tests::FolderEntries(out);
    ::close(held);
    const RunResult result = second.Wait();

    EXPECT_TRUE(saidSo) << second.ErrSoFar();
    EXPECT_TRUE(namesWhileWaiting.empty()) << ::testing::PrintToString(namesWhileWaiting);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, waiting);
    EXPECT_EQ(tool_tests::FolderEntries(out), kContentNames);
}

// A replaced file that had other names (hard links) is a new file under its name alone: a note
// says that the others keep the old content.
TEST(ContentProgram, NotesTheOtherNamesOfAReplacedFile)
{
    TemporaryFolder folder;
    const std::string out = folder.Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(out));
    tool_tests::WriteTextFile(out + "/torus.mesh", "old");
    std::filesystem::create_hard_link(out + "/torus.mesh", folder.Path("kept.mesh"));

    const RunResult result = RunProgram(KRV_CONTENT_PROGRAM, {KRV_EFFECTS_DESCRIPTION, out});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "krv_content: note: \"" + out +
                              "/torus.mesh\" had 1 other name (a hard link), which keeps the old content: the new "
                              "content has this name alone\n");
    EXPECT_EQ(tool_tests::ReadText(folder.Path("kept.mesh")), "old");
    EXPECT_NE(tool_tests::ReadText(out + "/torus.mesh"), "old");
}
} // namespace
