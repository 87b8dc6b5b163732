/*
 * Checks the parser that splits the bytes of an effect file into two paths and a state byte. The
 * parser copies no text: the paths it gives are pointers into the caller's bytes, so those bytes
 * must outlive the contents. Well-formed cases compare these pointers and the values, and
 * malformed cases compare the exact reason and check that the contents stay as they were. A last
 * test passes a size smaller than the memory behind it.
 */
#include "graphics/EffectFile.h"

#include "support/CaseNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::string_literals;
using test_cases::operator<<;

struct WellFormedCase
{
    const char* name;
    std::string bytes;
    std::string fragmentPath;
    std::string vertexPath;
    std::uint8_t renderStates;
};

// The state byte is the one right after the second NUL, whatever its value, and later bytes do not
// count: in BytesAfterTheStateByte it is the 0x0B at byte 14.
const WellFormedCase kWellFormed[] = {
    {"Typical", "data/shaders/mesheffect.frag\0data/shaders/mesheffect.vert\0\x0E"s, "data/shaders/mesheffect.frag",
     "data/shaders/mesheffect.vert", 0x0E},
    {"TwoEmptyPathsAndTheByte", "\0\0\x0F"s, "", "", 0x0F},
    {"AllStatesOff", "a.frag\0b.vert\0\0"s, "a.frag", "b.vert", 0x00},
    {"UnusedBitsSet", "a.frag\0b.vert\0\xF3"s, "a.frag", "b.vert", 0xF3},
    {"BytesAfterTheStateByte", "a.frag\0b.vert\0\x0B\0junk\xFF\0"s, "a.frag", "b.vert", 0x0B},
    {"PathsAreBytesAsStored",
     "sh\xE9"
     "ders\\a b.frag\0C:\\x.vert\0\x01"s,
     "sh\xE9"
     "ders\\a b.frag",
     "C:\\x.vert", 0x01},
};

class WellFormedEffectFile : public ::testing::TestWithParam<WellFormedCase>
{
};

TEST_P(WellFormedEffectFile, GivesPathsAndStateByte)
{
    const WellFormedCase& file = GetParam();
    EffectFileContents contents;
    std::string problem = "untouched";

    ASSERT_TRUE(ParseEffectFile(file.bytes.data(), file.bytes.size(), contents, &problem));

    // Both sides are char pointers, so this compares addresses and not text; the text is compared
    // below through std::string.
    EXPECT_EQ(contents.fragmentPath, file.bytes.data()) << "the fragment path starts at byte 0";
    // The 1 steps over the fragment path's NUL: after "a.frag" the vertex path starts at byte 6 +
    // 1 = 7.
    EXPECT_EQ(contents.vertexPath, file.bytes.data() + file.fragmentPath.size() + 1);
    EXPECT_EQ(std::string(contents.fragmentPath), file.fragmentPath);
    EXPECT_EQ(std::string(contents.vertexPath), file.vertexPath);
    EXPECT_EQ(contents.renderStates, file.renderStates);
    EXPECT_EQ(problem, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, WellFormedEffectFile, ::testing::ValuesIn(kWellFormed), test_cases::ByName());

struct MalformedCase
{
    const char* name;
    std::string bytes;
    std::string problem;
};

// The end named in a reason is the file's size. A path may start right there: "a.frag\0" has 7
// bytes, so the vertex path starts at byte 7 and the file ends at byte 7, and the path counts as
// unterminated, not as empty.
const MalformedCase kMalformed[] = {
    {"Empty", ""s, "the file is empty"},
    {"NoNulAtAll", "data/a.frag"s,
     "the fragment shader's path, which starts at byte 0, has no terminating NUL byte before the file ends at byte 11"},
    {"VertexPathUnterminated", "a.frag\0b.vert"s,
     "the vertex shader's path, which starts at byte 7, has no terminating NUL byte before the file ends at byte 13"},
    {"EndsAfterTheFragmentPath", "a.frag\0"s,
     "the vertex shader's path, which starts at byte 7, has no terminating NUL byte before the file ends at byte 7"},
    {"OneNulOnly", "\0"s,
     "the vertex shader's path, which starts at byte 1, has no terminating NUL byte before the file ends at byte 1"},
    {"NoRenderStateByte", "a.frag\0b.vert\0"s,
     "the render-state byte is missing: the file ends at byte 14, right after the vertex shader's path"},
    {"TwoEmptyPathsOnly", "\0\0"s,
     "the render-state byte is missing: the file ends at byte 2, right after the vertex shader's path"},
};

class MalformedEffectFile : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedEffectFile, SaysWhyAndTouchesNothing)
{
    const MalformedCase& file = GetParam();
    // The contents hold this string's address, and the checks below compare that address, so even
    // a pointer to equal text would count as a change.
    const std::string sentinel = "sentinel";
    EffectFileContents contents;
    contents.fragmentPath = sentinel.c_str();
    contents.vertexPath = sentinel.c_str();
    contents.renderStates = 0x5A;
    std::string problem;

    // The empty file comes as a null pointer with size 0, which must be refused without reading
    // through the pointer.
    EXPECT_FALSE(
        ParseEffectFile(file.bytes.empty() ? nullptr : file.bytes.data(), file.bytes.size(), contents, &problem));

    EXPECT_EQ(problem, file.problem);
    EXPECT_EQ(contents.fragmentPath, sentinel.c_str());
    EXPECT_EQ(contents.vertexPath, sentinel.c_str());
    EXPECT_EQ(contents.renderStates, 0x5A);
}

TEST_P(MalformedEffectFile, IsRefusedWithoutAskingWhy)
{
    const MalformedCase& file = GetParam();
    EffectFileContents contents;

    // Here the empty case has a pointer that is not null, still with size 0, and no place is given
    // for the reason.
    EXPECT_FALSE(ParseEffectFile(file.bytes.data(), file.bytes.size(), contents, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedEffectFile, ::testing::ValuesIn(kMalformed), test_cases::ByName());

// Bytes beyond the given size are not the file's, whatever they hold.
TEST(EffectFileBounds, ReadsNothingBeyondTheSize)
{
    const std::string memory = "a.frag\0b.vert\0\x0F"s;
    EffectFileContents contents;
    std::string problem;

    // The NULs are at bytes 6 and 13 and the state byte is at 14. Size 13 therefore leaves out the
    // second NUL, size 14 only the state byte, and size 15 is the smallest that holds the whole
    // file.
    EXPECT_FALSE(ParseEffectFile(memory.data(), 13, contents, &problem));
    EXPECT_EQ(problem, "the vertex shader's path, which starts at byte 7, has no terminating NUL byte before the file "
                       "ends at byte 13");

    EXPECT_FALSE(ParseEffectFile(memory.data(), 14, contents, &problem));
    EXPECT_EQ(problem,
              "the render-state byte is missing: the file ends at byte 14, right after the vertex shader's path");

    EXPECT_TRUE(ParseEffectFile(memory.data(), 15, contents, &problem));
}
} // namespace
