#include "MeshEncoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

MeshData ThreeVerticesOneTriangle()
{
    MeshData mesh;
    mesh.vertices = {
        {1.0f, -2.0f, 0.5f, 1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 0, 0, 0, 0}, {-0.0f, 3.0f, 0.25f, 255, 254, 128, 89}};
    mesh.indices = {2, 0, 1};
    return mesh;
}

const std::vector<std::uint8_t> kThreeVerticesOneTriangleBytes = {
    0x03, 0x00, 0x00, 0x00,                                                                    // vertexCount
    0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f, 1,   2,   3,   4,  // 1, -2, 0.5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0,   0,   0,   0,  // 0, 0, 0
    0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x3e, 255, 254, 128, 89, // -0, 3, 0.25
    0x01, 0x00, 0x00, 0x00,                                                                    // triangleCount
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                    // 2, 0, 1
};

TEST(MeshFile, EncodesLittleEndianWithoutGaps)
{
    std::vector<std::uint8_t> bytes;
    std::string error;

    ASSERT_TRUE(content::EncodeMesh(ThreeVerticesOneTriangle(), bytes, error)) << error;

    EXPECT_THAT(bytes, ElementsAreArray(kThreeVerticesOneTriangleBytes));
}

TEST(MeshFile, EmptyMeshIsEightZeroBytes)
{
    std::vector<std::uint8_t> bytes{9, 9, 9};
    std::string error;

    ASSERT_TRUE(content::EncodeMesh(MeshData(), bytes, error)) << error;

    EXPECT_EQ(bytes, std::vector<std::uint8_t>(8, 0));
}

TEST(MeshFile, RefusesAnIndexOutOfRange)
{
    MeshData mesh = ThreeVerticesOneTriangle();
    mesh.indices.insert(mesh.indices.end(), {0, 3, 1});
    std::vector<std::uint8_t> bytes;
    std::string error;

    EXPECT_FALSE(content::EncodeMesh(mesh, bytes, error));
    EXPECT_EQ(error, "a triangle refers to a vertex that the mesh does not have");
}

TEST(MeshFile, DecodesWhatWasEncoded)
{
    std::vector<std::uint8_t> bytes = kThreeVerticesOneTriangleBytes;
    bytes.insert(bytes.end(), {0xde, 0xad});
    MeshData mesh;
    std::string error;

    ASSERT_TRUE(content::DecodeMesh(bytes, mesh, error)) << error;

    std::vector<std::uint8_t> again;
    ASSERT_TRUE(content::EncodeMesh(mesh, again, error)) << error;
    EXPECT_THAT(again, ElementsAreArray(kThreeVerticesOneTriangleBytes));
}

TEST(MeshFile, DecodingRejectsBrokenFiles)
{
    const std::size_t full = kThreeVerticesOneTriangleBytes.size();
    const struct
    {
        std::size_t length;
        const char* error;
    } truncations[] = {
        {0, "shorter than its two counts"},      {7, "shorter than its two counts"},
        {8, "ends before its triangle count"},   {4 + 48, "ends before its triangle count"},
        {4 + 48 + 4, "ends inside its indices"}, {full - 1, "ends inside its indices"},
    };
    for (const auto& truncation : truncations)
    {
        const std::vector<std::uint8_t> bytes(kThreeVerticesOneTriangleBytes.begin(),
                                              kThreeVerticesOneTriangleBytes.begin() +
                                                  static_cast<std::ptrdiff_t>(truncation.length));
        MeshData mesh;
        std::string error;
        EXPECT_FALSE(content::DecodeMesh(bytes, mesh, error)) << truncation.length;
        EXPECT_THAT(error, HasSubstr(truncation.error)) << truncation.length;
    }

    std::vector<std::uint8_t> badIndex = kThreeVerticesOneTriangleBytes;
    badIndex[full - 4] = 3;
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(content::DecodeMesh(badIndex, mesh, error));
    EXPECT_THAT(error, HasSubstr("refers to a vertex that the file does not hold"));
}
TEST(MeshFile, DecodingAppliesBufferLimitsFirst)
{
    // Counts one past the largest the program loads, in files far too short for them: the
    // program refuses the count itself, and so does the decoder.
    const struct
    {
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}, "counts more vertices than a vertex buffer holds"},
        {{0x00, 0x00, 0x00, 0x00, 0xab, 0xaa, 0xaa, 0x0a}, "counts more triangles than an index buffer holds"},
    };
    for (const auto& tooMany : cases)
    {
        MeshData mesh;
        std::string error;
        EXPECT_FALSE(content::DecodeMesh(tooMany.bytes, mesh, error)) << tooMany.error;
        EXPECT_THAT(error, HasSubstr(tooMany.error));
    }
}
} // namespace
