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

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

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
    std::string error;

    ASSERT_TRUE(content::GenerateEffects(CommittedDescription(), files, error)) << error;

    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "mesheffect.effect");
    EXPECT_THAT(
        files[0].bytes,
        ElementsAreArray(Bytes(std::string("data/shaders/mesheffect.frag\0data/shaders/mesheffect.vert\0\x0e", 59))));
    EXPECT_EQ(files[1].name, "transparentEffect.effect");
    EXPECT_THAT(files[1].bytes,
                ElementsAreArray(Bytes(std::string(
                    "data/shaders/transparentEffect.frag\0data/shaders/transparentEffect.vert\0\x0b", 73))));
}

struct ParseCase
{
    const char* name;
    const char* text;
    EffectDescription expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(std::string(c.text));
}

class EffectDescriptionsThatParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(EffectDescriptionsThatParse, GivePathsAndRenderStates)
{
    std::vector<EffectDescription> effects;
    std::string error;

    ASSERT_TRUE(content::ParseEffectDescriptions(GetParam().text, effects, error)) << error;

    ASSERT_EQ(effects.size(), 1u);
    const EffectDescription& expected = GetParam().expected;
    EXPECT_EQ(effects[0].fileName, expected.fileName);
    EXPECT_EQ(effects[0].fragmentPath, expected.fragmentPath);
    EXPECT_EQ(effects[0].vertexPath, expected.vertexPath);
    EXPECT_EQ(effects[0].renderStates, expected.renderStates);
}

INSTANTIATE_TEST_SUITE_P(
    EffectFile, EffectDescriptionsThatParse,
    ::testing::Values(
        ParseCase{"InTheUsualOrder",
                  "[a.effect]\nfragment = f.frag\nvertex = v.vert\nstates = none\n",
                  {"a.effect", "f.frag", "v.vert", 0x00}},
        ParseCase{"AnyOrderWithoutSpaces",
                  "[a.effect]\nstates=FaceCulling|DepthWriting|DepthTesting|AlphaTransparency\nvertex=v\nfragment=f",
                  {"a.effect", "f", "v", 0x0f}},
        ParseCase{"CommentsSpacesAndCrLf",
                  "# comment\r\n\r\n  [ b.effect ]  \r\n\t# another\r\n fragment =  my shaders/x.frag \r\n"
                  "vertex = =odd#name\r\nstates = AlphaTransparency | DepthTesting\r\n",
                  {"b.effect", "my shaders/x.frag", "=odd#name", 0x03}}),
    [](const ::testing::TestParamInfo<ParseCase>& testInfo) { return std::string(testInfo.param.name); });

struct RejectCase
{
    const char* name;
    const char* text;
    const char* error;
};

void PrintTo(const RejectCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(std::string(c.text));
}

class EffectDescriptionsThatAreRejected : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P(EffectDescriptionsThatAreRejected, SayWhichLineAndWhy)
{
    std::vector<EffectDescription> effects;
    std::string error;

    EXPECT_FALSE(content::ParseEffectDescriptions(GetParam().text, effects, error));

    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(effects.empty());
}

constexpr const char* kComplete = "[a.effect]\nfragment = f\nvertex = v\nstates = none\n";

INSTANTIATE_TEST_SUITE_P(
    EffectFile, EffectDescriptionsThatAreRejected,
    ::testing::Values(
        RejectCase{"Empty", "", "the description names no effect file"},
        RejectCase{"OnlyAComment", "# only a comment\n", "the description names no effect file"},
        RejectCase{"SettingBeforeABlock", "fragment = f\n", "line 1: a setting before the first [file name]"},
        RejectCase{"UnclosedFileName", "[a.effect\n", "line 1: a block's file name must be closed with ]"},
        RejectCase{"PathAsFileName", "[../a.effect]\n", "line 1: \"../a.effect\" is not a plain file name"},
        RejectCase{"EmptyFileName", "[]\n", "line 1: \"\" is not a plain file name"},
        RejectCase{"LineWithoutKey", "[a.effect]\njust words\n", "line 2: expected [file name] or key = value"},
        RejectCase{"UnknownKey", "[a.effect]\nfragmnt = f\n",
                   "line 2: unknown key \"fragmnt\" (expected fragment, vertex or states)"},
        RejectCase{"EmptyPath", "[a.effect]\nfragment =\n",
                   "line 2: the fragment path must be non-empty and hold no NUL byte"},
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
                   "line 5: the effect file a.effect is described twice"}),
    [](const ::testing::TestParamInfo<RejectCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(EffectFile, BlockMayFollowACompleteOne)
{
    std::vector<EffectDescription> effects;
    std::string error;
    const std::string two = std::string(kComplete) + "[b.effect]\nfragment = g\nvertex = w\nstates = FaceCulling\n";
    ASSERT_TRUE(content::ParseEffectDescriptions(two, effects, error)) << error;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[1].fileName, "b.effect");
    EXPECT_EQ(effects[1].renderStates, 0x08);
}

TEST(EffectFile, RejectsANulInAPath)
{
    std::vector<EffectDescription> effects;
    std::string error;
    const std::string withNul("[a.effect]\nfragment = f\0g\n", 26);
    EXPECT_FALSE(content::ParseEffectDescriptions(withNul, effects, error));
    EXPECT_EQ(error, "line 2: the fragment path must be non-empty and hold no NUL byte");
}

TEST(EffectFile, EncodingRefusesANulInAPath)
{
    EffectDescription effect{"a.effect", std::string("f\0g", 3), "v", 0x0E};
    std::vector<std::uint8_t> bytes;
    std::string error;

    EXPECT_FALSE(content::EncodeEffect(effect, bytes, error));

    EXPECT_EQ(error, "a shader path holds a NUL byte, which would end it in the effect file");
    EXPECT_TRUE(bytes.empty());
}

TEST(EffectFile, DecodesPathsAndStateByte)
{
    EffectDescription effect;
    std::string error;

    ASSERT_TRUE(content::DecodeEffect(Bytes(std::string("frag\0vert\0\xf3trailing\0", 20)), effect, error)) << error;

    EXPECT_EQ(effect.fragmentPath, "frag");
    EXPECT_EQ(effect.vertexPath, "vert");
    EXPECT_EQ(effect.renderStates, 0xf3);

    ASSERT_TRUE(content::DecodeEffect(Bytes(std::string("\0\0\x0e", 3)), effect, error)) << error;
    EXPECT_EQ(effect.fragmentPath, "");
    EXPECT_EQ(effect.vertexPath, "");
    EXPECT_EQ(effect.renderStates, 0x0e);
}

TEST(EffectFile, DecodingRejectsIncompleteFiles)
{
    for (const std::string& text : {std::string(), std::string("frag"), std::string("frag\0vert", 9),
                                    std::string("frag\0vert\0", 10), std::string("\0\0", 2)})
    {
        EffectDescription effect;
        std::string error;
        EXPECT_FALSE(content::DecodeEffect(Bytes(text), effect, error)) << text.size();
        EXPECT_EQ(error, "the effect file does not hold two NUL-terminated paths followed by the render-state byte");
    }
}
} // namespace
