// The one option parser of the tools: what it takes for an option, a value and an operand, and
// the usage error it gives for each misuse.

#include "OptionParsing.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The bool says whether an option takes a value: --torus does, --keep is a flag.
const std::vector<OptionDefinition> kDefinitions = {{"--torus", true}, {"--keep", false}};

struct ParseCase
{
    // Also becomes the end of the test's name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> operands;
    // Keyed by the name with its dashes; a flag that was given maps to an empty string.
    std::map<std::string, std::string> options;
    bool helpAsked;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ParseCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ParsedOptions : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParsedOptions, AreSplitFromTheOperands)
{
    ParsedArguments parsed;
    Failure failure;

    ASSERT_TRUE(ParseArguments(GetParam().arguments, kDefinitions, parsed, failure)) << failure.message;

    EXPECT_EQ(parsed.operands, GetParam().operands);
    EXPECT_EQ(parsed.options, GetParam().options);
    EXPECT_EQ(parsed.helpAsked, GetParam().helpAsked);
}

// An option that takes a value consumes the next argument even if it begins with a dash:
// "--torus", "-1,0,0", "data" leaves only "data" as an operand. After "--" everything is an
// operand, so the "-h" there asks for no help. Where help is asked, parsing succeeds with no
// operands or options, although "data" came first, "--unknown" is not defined, and "-h" stands
// where the value of --torus would.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsedOptions,
    ::testing::Values(
        ParseCase{"ValueAfterTheName",
                  {"--torus", "1,0,0", "data", "out.png"},
                  {"data", "out.png"},
                  {{"--torus", "1,0,0"}},
                  false},
        ParseCase{"ValueAfterAnEqualsSign",
                  {"data", "--torus=1,0,0", "out.png"},
                  {"data", "out.png"},
                  {{"--torus", "1,0,0"}},
                  false},
        ParseCase{
            "OptionAfterTheOperands", {"data", "out.png", "--keep"}, {"data", "out.png"}, {{"--keep", ""}}, false},
        ParseCase{"NegativeNumbersAreOperands",
                  {"data", "out.png", "-1.5", "-.5", "0"},
                  {"data", "out.png", "-1.5", "-.5", "0"},
                  {},
                  false},
        ParseCase{"ValueThatBeginsWithADash", {"--torus", "-1,0,0", "data"}, {"data"}, {{"--torus", "-1,0,0"}}, false},
        ParseCase{"ALoneDashIsAnOperand", {"-", "out.png"}, {"-", "out.png"}, {}, false},
        ParseCase{"DashesEndTheOptions", {"--keep", "--", "--torus", "-h"}, {"--torus", "-h"}, {{"--keep", ""}}, false},
        ParseCase{"HelpAnywhere", {"data", "--unknown", "--torus", "-h"}, {}, {}, true},
        ParseCase{"LongHelpBeforeAMissingValue", {"--help", "--torus"}, {}, {}, true}),
    [](const ::testing::TestParamInfo<ParseCase>& testInfo) { return std::string(testInfo.param.name); });

struct MisuseCase
{
    const char* name;
    std::vector<std::string> arguments;
    // Compared whole, so a change of wording in the parser must be made here too.
    const char* message;
};

void PrintTo(const MisuseCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class MisusedOptions : public ::testing::TestWithParam<MisuseCase>
{
};

TEST_P(MisusedOptions, AreUsageErrorsThatNameTheOption)
{
    ParsedArguments parsed;
    Failure failure;

    // EXPECT rather than ASSERT, so that the code and message are still compared when the parser
    // wrongly accepts the arguments. What `parsed` holds after a failure is left open.
    EXPECT_FALSE(ParseArguments(GetParam().arguments, kDefinitions, parsed, failure));

    EXPECT_EQ(failure.code, ExitCode::Usage);
    EXPECT_EQ(failure.message, GetParam().message);
}

// GivenTwice mixes the two ways to give a value, as both must count as the same option. The
// messages name the option without its value: "--keep=yes" is reported as '--keep'.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisusedOptions,
    ::testing::Values(
        MisuseCase{"Unknown", {"data", "--tourus", "1,0,0"}, "unknown option '--tourus'"},
        MisuseCase{"UnknownShort", {"-x", "data"}, "unknown option '-x'"},
        MisuseCase{"GivenTwice", {"--torus", "1,0,0", "--torus=2,0,0"}, "option '--torus' is given more than once"},
        MisuseCase{"WithoutItsValue", {"data", "--torus"}, "option '--torus' needs a value"},
        MisuseCase{"ValueOnAFlag", {"--keep=yes"}, "option '--keep' takes no value"}),
    [](const ::testing::TestParamInfo<MisuseCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(OperandCount, IsNamedWithWhatWasExpected)
{
    Failure one;
    Failure four;

    // The result is false even though the call only fills in the failure, so a caller can return
    // it directly. The counts 1 and 4 cover the singular "1 argument" and the plural "4
    // arguments".
    EXPECT_FALSE(FailOnOperandCount(one, "MODEL and OUT.mesh", 1));
    EXPECT_FALSE(FailOnOperandCount(four, "CONTENT_FOLDER and OUTPUT.png", 4));

    EXPECT_EQ(one.code, ExitCode::Usage);
    EXPECT_EQ(one.message, "expected MODEL and OUT.mesh, but got 1 argument");
    EXPECT_EQ(four.message, "expected CONTENT_FOLDER and OUTPUT.png, but got 4 arguments");
}
} // namespace
