// The three tools as a user runs them: a standard output that cannot be written ends them
// non-zero with a message, also for --help, and the exit codes their help prints are those their
// READMEs quote.

#include "ToolTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tool_tests::ProgramRun;
using tool_tests::RunProgram;
using tool_tests::RunResult;
using tool_tests::StandardOutput;

const std::string kRoot = KRV_REPOSITORY_ROOT;

struct Tool
{
    const char* name;
    const char* program;
    const char* readme; // from the top of the tree
};

const Tool kTools[] = {
    {"krv_content", KRV_CONTENT_PROGRAM, "tools/content/README.md"},
    {"krv_preview", KRV_PREVIEW_PROGRAM, "tools/preview/README.md"},
    {"krvmesh", KRVMESH_PROGRAM, "tools/krvmesh/README.md"},
};

void PrintTo(const Tool& tool, std::ostream* stream)
{
    *stream << tool.name;
}

class EveryTool : public ::testing::TestWithParam<Tool>
{
};

TEST_P(EveryTool, EndsWithAnErrorWhenItsHelpCannotBeWritten)
{
    ProgramRun full;
    full.standardOutput = StandardOutput::Full;

    const RunResult result = RunProgram(GetParam().program, {"--help"}, full);

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err,
              std::string(GetParam().name) + ": cannot write the standard output: No space left on device\n");
}

// As cat and ls do: a reader that has gone ends the writer by SIGPIPE, with nothing to say; where
// SIGPIPE is ignored the write fails with EPIPE instead, which is said.
TEST_P(EveryTool, EndsOnAClosedPipe)
{
    ProgramRun closed;
    closed.standardOutput = StandardOutput::ClosedPipe;
    ProgramRun closedIgnoringSigpipe = closed;
    closedIgnoringSigpipe.ignoreSigpipe = true;

    const RunResult killed = RunProgram(GetParam().program, {"--help"}, closed);
    const RunResult told = RunProgram(GetParam().program, {"--help"}, closedIgnoringSigpipe);

    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.err, "");
    EXPECT_EQ(told.exitCode, 3);
    EXPECT_EQ(told.err, std::string(GetParam().name) + ": cannot write the standard output: Broken pipe\n");
}

// A row of an exit code table: the code and its meaning on one line, blanks collapsed.
using Rows = std::vector<std::pair<int, std::string>>;

std::string Collapsed(const std::string& text)
{
    std::string collapsed;
    for (const char c : text)
    {
        if (c == '`')
        {
            continue; // the README's code spans
        }
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' '))
        {
            continue;
        }
        collapsed += c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
    {
        collapsed.pop_back();
    }
    return collapsed;
}

// "Exit codes:\n  0  success\n  1  invalid ...\n     more\n" from the help.
Rows RowsOfTheHelp(const std::string& help)
{
    Rows rows;
    std::istringstream lines(
        help.substr(help.find("Exit codes:\n") == std::string::npos ? help.size() : help.find("Exit codes:\n")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        if (line.size() > 5 && line.compare(0, 2, "  ") == 0 && std::isdigit(static_cast<unsigned char>(line[2])))
        {
            rows.emplace_back(line[2] - '0', Collapsed(line.substr(5)));
        }
        else if (line.compare(0, 5, "     ") == 0 && !rows.empty())
        {
            rows.back().second = Collapsed(rows.back().second + " " + line);
        }
        else
        {
            break;
        }
    }
    return rows;
}

// The rows of the README's table under "| Exit code | Meaning |".
Rows RowsOfTheReadme(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line) && line != "| Exit code | Meaning |")
    {
    }
    std::getline(file, line); // |---|---|
    Rows rows;
    while (std::getline(file, line) && line.size() > 4 && line.compare(0, 2, "| ") == 0)
    {
        const std::size_t end = line.rfind(" |");
        rows.emplace_back(line[2] - '0', Collapsed(line.substr(6, end - 6)));
    }
    return rows;
}

TEST_P(EveryTool, HelpAndReadmeQuoteOneTableOfExitCodes)
{
    const RunResult help = RunProgram(GetParam().program, {"--help"});
    const Rows helpRows = RowsOfTheHelp(help.out);

    ASSERT_EQ(help.exitCode, 0) << help.err;
    ASSERT_GE(helpRows.size(), 5u) << help.out;
    EXPECT_EQ(RowsOfTheReadme(kRoot + "/" + GetParam().readme), helpRows) << GetParam().readme;
}

INSTANTIATE_TEST_SUITE_P(Tools, EveryTool, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<Tool>& testInfo)
                         { return std::string(testInfo.param.name); });

// Results as well as the help: what the tool did stays done, and the lost lines are said.
TEST(ToolResults, ThatCannotBeWrittenEndTheToolWithAnError)
{
    tool_tests::TemporaryFolder folder;
    ProgramRun full;
    full.standardOutput = StandardOutput::Full;
    struct Case
    {
        const char* name;
        const char* program;
        std::vector<std::string> arguments;
        const char* err;
    };
    const Case cases[] = {
        {"Inspect",
         KRVMESH_PROGRAM,
         {"inspect", kRoot + "/data/torus.mesh"},
         "krvmesh: cannot write the standard output: No space left on device\n"},
        {"Content",
         KRV_CONTENT_PROGRAM,
         {kRoot + "/tools/content/effects.txt", folder.Path("data")},
         "krv_content: cannot write the standard output: No space left on device\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = RunProgram(c.program, c.arguments, full);

        EXPECT_EQ(result.exitCode, 3) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
    EXPECT_EQ(tool_tests::ReadBytes(folder.Path("data/torus.mesh")), tool_tests::ReadBytes(kRoot + "/data/torus.mesh"));
}
} // namespace
