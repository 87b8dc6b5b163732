/*
 * Checks the writer and the reader of effect files against byte strings written out by hand. One
 * table drives both directions: encoding a case's data must give its bytes, and decoding those
 * bytes must give the data back. Further tests cover a path with a NUL inside, which the encoder
 * refuses, and input that ends early or runs on past the state byte. A refused call must leave its
 * output argument as it was.
 */
#include "formats/EffectData.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;
using test_cases::operator<<;

// The s-suffixed literals know their length, so the NULs inside them reach the vector; a char
// pointer would end at the first one.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void ExpectSameData(const EffectData& actual, const EffectData& expected)
{
    EXPECT_EQ(actual.fragmentPath, expected.fragmentPath);
    EXPECT_EQ(actual.vertexPath, expected.vertexPath);
    EXPECT_EQ(actual.renderStates, expected.renderStates);
}

// The bytes of each file are written out as the layout has them.
struct EncodedCase
{
    const char* name;
    EffectData effect;
    std::string bytes;
};

// The last byte of a case is the state byte, even where it looks like one more NUL:
// "a.frag\0b.vert\0\0" is 6 + 1 + 6 + 1 + 1 = 15 bytes. The literals are split after \xE9 because
// a hex escape takes in any hex digits that follow, here the d and e of "ders".
const EncodedCase kEncoded[] = {
    {"ShippedMeshEffect",
     {"data/shaders/mesheffect.frag", "data/shaders/mesheffect.vert", 0x0E},
     "data/shaders/mesheffect.frag\0data/shaders/mesheffect.vert\0\x0E"s},
    {"TwoEmptyPaths", {"", "", 0x0F}, "\0\0\x0F"s},
    {"AllStatesOff", {"a.frag", "b.vert", 0x00}, "a.frag\0b.vert\0\0"s},
    {"UnusedBitsKept", {"a", "b", 0xF3}, "a\0b\0\xF3"s},
    {"PathsAreBytesAsGiven",
     {"sh\xE9"
      "ders\\a b.frag",
      "C:\\x\r\n.vert", 0x01},
     "sh\xE9"
     "ders\\a b.frag\0C:\\x\r\n.vert\0\x01"s},
};

class EncodedEffectFile : public ::testing::TestWithParam<EncodedCase>
{
};

TEST_P(EncodedEffectFile, HoldsPathsNulsAndStateByte)
{
    std::vector<std::uint8_t> bytes;

    ASSERT_TRUE(EncodeEffectFile(GetParam().effect, bytes));

    EXPECT_EQ(bytes, Bytes(GetParam().bytes));
}

TEST_P(EncodedEffectFile, ReadsBackAsWritten)
{
    const std::vector<std::uint8_t> bytes = Bytes(GetParam().bytes);
    EffectData decoded;
    std::string problem = "untouched";

    ASSERT_TRUE(DecodeEffectFile(bytes.data(), bytes.size(), decoded, &problem));

    ExpectSameData(decoded, GetParam().effect);
    EXPECT_EQ(problem, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Files, EncodedEffectFile, ::testing::ValuesIn(kEncoded), test_cases::ByName());

struct PathWithNulCase
{
    const char* name;
    EffectData effect;
};

class EffectPathWithNul : public ::testing::TestWithParam<PathWithNulCase>
{
};

// The program would end the path at the NUL and read the rest as the next field.
TEST_P(EffectPathWithNul, IsRefusedAndNothingWritten)
{
    std::vector<std::uint8_t> bytes = Bytes("before");

    EXPECT_FALSE(EncodeEffectFile(GetParam().effect, bytes));

    EXPECT_EQ(bytes, Bytes("before"));
}

// "\0"s is a path of one byte, unlike the empty path, which the encoder accepts.
INSTANTIATE_TEST_SUITE_P(Paths, EffectPathWithNul,
                         ::testing::Values(PathWithNulCase{"InTheFragmentPath", {"a\0b.frag"s, "v.vert", 0x0E}},
                                           PathWithNulCase{"InTheVertexPath", {"f.frag", "v.vert\0"s, 0x0E}},
                                           PathWithNulCase{"AsTheWholePath", {"f.frag", "\0"s, 0x0E}}),
                         test_cases::ByName());

TEST(EffectDataDecode, IgnoresBytesAfterTheStateByte)
{
    const std::vector<std::uint8_t> bytes = Bytes("f.frag\0v.vert\0\x0B\0junk\xFF"s);
    EffectData decoded;

    ASSERT_TRUE(DecodeEffectFile(bytes.data(), bytes.size(), decoded, nullptr));

    ExpectSameData(decoded, {"f.frag", "v.vert", 0x0B});
}

TEST(EffectDataDecode, RefusesWhatTheProgramRefuses)
{
    const std::vector<std::uint8_t> bytes = Bytes("a.frag\0b.vert\0"s);
    // Both paths in the file are complete and only byte 14 is lacking, so these old values would
    // show a decoder that stores the paths before it looks for the state byte.
    EffectData decoded{"kept.frag", "kept.vert", 0x5A};
    std::string problem;

    EXPECT_FALSE(DecodeEffectFile(bytes.data(), bytes.size(), decoded, &problem));

    EXPECT_EQ(problem,
              "the render-state byte is missing: the file ends at byte 14, right after the vertex shader's path");
    ExpectSameData(decoded, {"kept.frag", "kept.vert", 0x5A});
    EXPECT_FALSE(DecodeEffectFile(nullptr, 0, decoded, nullptr)) << "an empty file";
}
} // namespace
