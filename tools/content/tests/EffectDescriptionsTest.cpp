/*
 * Checks how the text description of effect files becomes data and bytes, and how faulty
 * descriptions are refused. Two parameterised tests do most of the work: one compares the parsed
 * paths and render states, the other the exact message and exit code. The refusal test is
 * instantiated twice, once for the syntax of blocks and settings and once for names that Windows
 * cannot keep. GenerateEffects is run on the committed description to pin the encoded files byte
 * by byte.
 */
#include "Content.h"
#include "EffectDescriptions.h"
#include "ToolFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace
{
using content::EffectDescription;
using ::testing::ElementsAreArray;

// Built from the string's iterators, so NUL bytes inside the text are kept as data.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value, which a function with a
// result cannot do. After a failed read the test is already marked as failed, and the caller goes
// on with whatever bytes there are.
std::string CommittedDescription()
{
    std::vector<std::uint8_t> bytes;
    Failure failure;
    EXPECT_TRUE(tool_files::ReadWholeFile(KRV_EFFECTS_DESCRIPTION, bytes, failure)) << failure.message;
    return std::string(bytes.begin(), bytes.end());
}

TEST(EffectDescriptions, CommittedOnesGiveTwoFiles)
{
    std::vector<content::ContentFile> files;
    Failure failure;

    ASSERT_TRUE(content::GenerateEffects(CommittedDescription(), files, failure)) << failure.message;

    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "mesheffect.effect");
    // The expected file is two NUL-terminated paths and one byte of render states. The length is
    // given because a string made from the literal alone would stop at the first NUL: 28
    // characters and a NUL, twice, plus 1 byte make 59.
    EXPECT_THAT(
        files[0].bytes,
        ElementsAreArray(Bytes(std::string("data/shaders/mesheffect.frag\0data/shaders/mesheffect.vert\0\x0e", 59))));
    EXPECT_EQ(files[1].name, "transparentEffect.effect");
    // Here each path has 35 characters, so the length is 2 * 36 + 1 = 73. The last byte, 0x0b, is
    // FaceCulling (0x08) together with AlphaTransparency and DepthTesting (0x03 between them), as
    // the parse cases below show.
    EXPECT_THAT(files[1].bytes,
                ElementsAreArray(Bytes(std::string(
                    "data/shaders/transparentEffect.frag\0data/shaders/transparentEffect.vert\0\x0b", 73))));
}

// A description with a single block, and the file name, fragment path, vertex path and render
// states it must give.
struct ParseCase
{
    const char* name;
    const char* text;
    EffectDescription expected;
};

// PrintToString quotes and escapes the text, so line ends and tabs stay visible in the report of a
// failing case.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.text);
}

class EffectDescriptionsThatParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(EffectDescriptionsThatParse, GivePathsAndRenderStates)
{
    std::vector<EffectDescription> effects;
    Failure failure;

    ASSERT_TRUE(content::ParseEffectDescriptions(GetParam().text, effects, failure)) << failure.message;

    // Must be an ASSERT: the lines after it read effects[0], which does not exist in an empty
    // result.
    ASSERT_EQ(effects.size(), 1u);
    const EffectDescription& expected = GetParam().expected;
    EXPECT_EQ(effects[0].fileName, expected.fileName);
    EXPECT_EQ(effects[0].data.fragmentPath, expected.data.fragmentPath);
    EXPECT_EQ(effects[0].data.vertexPath, expected.data.vertexPath);
    EXPECT_EQ(effects[0].data.renderStates, expected.data.renderStates);
}

// The second case shuffles the settings, drops the spaces and the final line end, and names all
// four states, giving 0x0f. The third holds near misses of device names: CONSOLE is not CON, com10
// has one digit too many, lpt has no digit, and nul-x and aux_ go on after the device's letters.
// The last shows that spaces are trimmed at the ends of a value but kept inside it ("my
// shaders/x.frag"), and that a line is split at its first =, so "vertex = =odd#name" gives
// "=odd#name", with # starting a comment at the beginning of a line but not inside a value.
INSTANTIATE_TEST_SUITE_P(
    EffectFile, EffectDescriptionsThatParse,
    ::testing::Values(
        ParseCase{"InTheUsualOrder",
                  "[a.effect]\nfragment = f.frag\nvertex = v.vert\nstates = none\n",
                  {"a.effect", {"f.frag", "v.vert", 0x00}}},
        ParseCase{"AnyOrderWithoutSpaces",
                  "[a.effect]\nstates=FaceCulling|DepthWriting|DepthTesting|AlphaTransparency\nvertex=v\nfragment=f",
                  {"a.effect", {"f", "v", 0x0f}}},
        ParseCase{"NamesThatOnlyBeginLikeADevice",
                  "[CONSOLE.effect]\nfragment = com10/nul-x.frag\nvertex = lpt/aux_.vert\nstates = none\n",
                  {"CONSOLE.effect", {"com10/nul-x.frag", "lpt/aux_.vert", 0x00}}},
        ParseCase{"CommentsSpacesAndCrLf",
                  "# comment\r\n\r\n  [ b.effect ]  \r\n\t# another\r\n fragment =  my shaders/x.frag \r\n"
                  "vertex = =odd#name\r\nstates = AlphaTransparency | DepthTesting\r\n",
                  {"b.effect", {"my shaders/x.frag", "=odd#name", 0x03}}}),
    [](const ::testing::TestParamInfo<ParseCase>& testInfo) { return std::string(testInfo.param.name); });

// A faulty description and the whole message expected for it. Both are std::string because many
// cases are put together from pieces.
struct RejectCase
{
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const RejectCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.text);
}

class EffectDescriptionsThatAreRejected : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P(EffectDescriptionsThatAreRejected, SayWhichLineAndWhy)
{
    std::vector<EffectDescription> effects;
    Failure failure;

    EXPECT_FALSE(content::ParseEffectDescriptions(GetParam().text, effects, failure));

    EXPECT_EQ(failure.message, GetParam().error);
    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
    // Holds even where a complete block came before the fault, as in FileDescribedTwice: a refused
    // description hands over none of its effects.
    EXPECT_TRUE(effects.empty());
}

// The smallest complete block, used below as the one that another block follows.
constexpr const char* kComplete = "[a.effect]\nfragment = f\nvertex = v\nstates = none\n";

INSTANTIATE_TEST_SUITE_P(
    EffectFile, EffectDescriptionsThatAreRejected,
    ::testing::Values(
        RejectCase{"Empty", "", "the description names no effect file"},
        RejectCase{"OnlyAComment", "# only a comment\n", "the description names no effect file"},
        RejectCase{"SettingBeforeABlock", "fragment = f\n", "line 1: a setting before the first [file name]"},
        RejectCase{"UnclosedFileName", "[a.effect\n", "line 1: a block's file name must be closed with ]"},
        RejectCase{"PathAsFileName", "[../a.effect]\n",
                   "line 1: the effect file name \"../a.effect\" holds '/', which Windows does not allow in a name "
                   "(nor any of < > : \" / | ? * and the backslash)"},
        RejectCase{"EmptyFileName", "[]\n", "line 1: the effect file name \"\" is empty"},
        RejectCase{"LineWithoutKey", "[a.effect]\njust words\n", "line 2: expected [file name] or key = value"},
        RejectCase{"UnknownKey", "[a.effect]\nfragmnt = f\n",
                   "line 2: unknown key \"fragmnt\" (expected fragment, vertex or states)"},
        RejectCase{"EmptyPath", "[a.effect]\nfragment =\n", "line 2: the fragment path \"\" is empty"},
        RejectCase{"SecondVertexLine", "[a.effect]\nvertex = v\nvertex = w\n",
                   "line 3: a second vertex line in the same block"},
        RejectCase{"SecondStatesLine", "[a.effect]\nstates = none\nstates = none\n",
                   "line 3: a second states line in the same block"},
        RejectCase{"UnknownRenderState", "[a.effect]\nstates = DepthTesting | Blending\n",
                   "line 2: unknown render state \"Blending\" (expected none, or AlphaTransparency, DepthTesting, "
                   "DepthWriting and FaceCulling joined by |)"},
        RejectCase{"RenderStateTwice", "[a.effect]\nstates = DepthTesting | DepthTesting\n",
                   "line 2: the render state DepthTesting is named twice"},
        RejectCase{"TrailingBar", "[a.effect]\nstates = DepthTesting |\n",
                   "line 2: a render-state name is missing (write none for no render state)"},
        RejectCase{"DoubleBar", "[a.effect]\nstates = DepthTesting || FaceCulling\n",
                   "line 2: a render-state name is missing (write none for no render state)"},
        RejectCase{"NoRenderState", "[a.effect]\nstates =\n",
                   "line 2: a render-state name is missing (write none for no render state)"},
        RejectCase{"NoVertexLine", "[a.effect]\nfragment = f\nstates = none\n[b.effect]\n",
                   "line 1: [a.effect] has no vertex line"},
        RejectCase{"NoStatesLine", "[a.effect]\nfragment = f\nvertex = v\n", "line 1: [a.effect] has no states line"},
        RejectCase{"NoFragmentLine", "# x\n[a.effect]\nvertex = v\nstates = none\n",
                   "line 2: [a.effect] has no fragment line"},
        RejectCase{"FileDescribedTwice", "[a.effect]\nfragment = f\nvertex = v\nstates = none\n[a.effect]\n",
                   "line 5: the effect file \"a.effect\" is described twice"}),
    [](const ::testing::TestParamInfo<RejectCase>& testInfo) { return std::string(testInfo.param.name); });

// The program opens its content on Windows: an effect file's name and its shader paths must be
// ones that Windows keeps as ordinary files below the program's working directory.
std::string NamedBlock(const std::string& name)
{
    return "[" + name + "]\nfragment = f\nvertex = v\nstates = none\n";
}

std::string FragmentBlock(const std::string& path)
{
    return "[a.effect]\nfragment = " + path + "\nvertex = v\nstates = none\n";
}

// Begins with " is" so that it can follow either a quoted name or the words "which" after a part
// of a path. An extension does not help: "Com7.tar.gz" is refused for what stands before its first
// dot. "COM\xB9.effect" gets the message about bytes outside ASCII instead of this one.
const std::string kDevices = " is a device on Windows, which takes CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, "
                             "CONIN$ and CONOUT$, with any extension and in any case, for devices, not files";
// Shared by the two ways a path can be absolute, a leading / and a drive such as "c:".
const std::string kRelative = ", but the program opens it from its working directory: write it relative to that";

// Names and shader paths that Windows cannot keep as ordinary files, each refused with its rule.
INSTANTIATE_TEST_SUITE_P(
    NamesThatWindowsCannotKeep, EffectDescriptionsThatAreRejected,
    ::testing::Values(
        RejectCase{"TheMeshWithATrailingDot", NamedBlock("torus.mesh."),
                   "line 1: the effect file name \"torus.mesh.\" ends in a dot, which Windows drops from a "
                   "name: it would be \"torus.mesh\""},
        RejectCase{"ADeviceWithAnExtension", NamedBlock("NUL.effect"),
                   "line 1: the effect file name \"NUL.effect\"" + kDevices},
        RejectCase{"ADeviceInLowerCase", NamedBlock("con"), "line 1: the effect file name \"con\"" + kDevices},
        RejectCase{"ANumberedDevice", NamedBlock("Com7.tar.gz"),
                   "line 1: the effect file name \"Com7.tar.gz\"" + kDevices},
        RejectCase{"AReservedCharacter", NamedBlock("what?.effect"),
                   "line 1: the effect file name \"what?.effect\" holds '?', which Windows does not allow in a "
                   "name (nor any of < > : \" / | ? * and the backslash)"},
        RejectCase{"AControlCharacter", NamedBlock("a\tb.effect"),
                   "line 1: the effect file name \"a\\x09b.effect\" holds the control character \\x09, which "
                   "Windows does not allow in a name"},
        RejectCase{"AByteOutsideAscii", NamedBlock("caf\xC3\xA9.effect"),
                   "line 1: the effect file name \"caf\\xC3\\xA9.effect\" holds the byte \\xC3, which is not "
                   "ASCII: each system's code page reads it as another character, so Windows would not find "
                   "the name that was written"},
        RejectCase{"ASuperscriptDevice", NamedBlock("COM\xB9.effect"),
                   "line 1: the effect file name \"COM\\xB9.effect\" holds the byte \\xB9, which is not "
                   "ASCII: each system's code page reads it as another character, so Windows would not find "
                   "the name that was written"},
        RejectCase{"ALongName", NamedBlock(std::string(253, 'a') + ".fx"),
                   "line 1: the effect file name \"" + std::string(253, 'a') +
                       ".fx\" is longer than the 255 bytes that Windows keeps in a name"},
        RejectCase{"AnAbsolutePath", FragmentBlock("/data/x.frag"),
                   "line 2: the fragment path \"/data/x.frag\" begins with /" + kRelative},
        RejectCase{"APathOnADrive", FragmentBlock("c:data/x.frag"),
                   "line 2: the fragment path \"c:data/x.frag\" begins with the drive \"c:\"" + kRelative},
        RejectCase{"BackslashesBetweenFolders", FragmentBlock("data\\shaders\\x.frag"),
                   "line 2: the fragment path \"data\\shaders\\x.frag\" holds a backslash, which Windows "
                   "takes for a folder separator and the build machine for part of a name: write / between "
                   "folders"},
        RejectCase{"AFolderAbove", FragmentBlock("../shaders/x.frag"),
                   "line 2: the fragment path \"../shaders/x.frag\" has the part \"..\", which is \".\" or "
                   "\"..\", which Windows takes for a folder, not for a name in it"},
        RejectCase{"TwoSlashes", FragmentBlock("data//x.frag"),
                   "line 2: the fragment path \"data//x.frag\" has an empty part (two / in a row, or one at its "
                   "end)"},
        RejectCase{"AFolderWithATrailingSpace", FragmentBlock("data /x.frag"),
                   "line 2: the fragment path \"data /x.frag\" has the part \"data \", which ends in a space, "
                   "which Windows drops from a name: it would be \"data\""},
        RejectCase{"ADeviceAsAFolder", "[a.effect]\nfragment = f\nvertex = data/Aux.d/v.vert\n",
                   "line 3: the vertex path \"data/Aux.d/v.vert\" has the part \"Aux.d\", which" + kDevices}),
    [](const ::testing::TestParamInfo<RejectCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(EffectFile, BlockMayFollowACompleteOne)
{
    std::vector<EffectDescription> effects;
    Failure failure;
    // The second header follows the last setting directly, without a blank line, and has to close
    // the first block. FaceCulling alone gives 0x08.
    const std::string two = std::string(kComplete) + "[b.effect]\nfragment = g\nvertex = w\nstates = FaceCulling\n";
    ASSERT_TRUE(content::ParseEffectDescriptions(two, effects, failure)) << failure.message;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[1].fileName, "b.effect");
    EXPECT_EQ(effects[1].data.renderStates, 0x08);
}

TEST(EffectFile, RejectsANulInAPath)
{
    std::vector<EffectDescription> effects;
    Failure failure;
    // The length keeps the NUL in the string: 11 bytes for the first line, 12 for "fragment = f",
    // then the NUL, "g" and the line end make 26. The block also lacks its vertex and states
    // lines, but the path is checked when its line is read, so that fault is the one reported.
    const std::string withNul("[a.effect]\nfragment = f\0g\n", 26);
    EXPECT_FALSE(content::ParseEffectDescriptions(withNul, effects, failure));
    EXPECT_EQ(failure.message,
              "line 2: the fragment path \"f\\x00g\" holds the control character \\x00, which Windows does "
              "not allow in a name");
}
} // namespace
