/*
 * Pins the mesh file format by comparing EncodeCheckedMeshFile and DecodeCheckedMeshFile with one
 * hand-written file. The small mesh and its expected bytes are shared by the tests: encoding must
 * give those bytes, decoding and encoding again must give them back, and shortened or altered
 * copies must be refused with an exact sentence. A table of broken files from a shared header is
 * run through the decoder as well.
 */
#include "formats/MeshData.h"

#include "shared/BrokenMeshFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using ::testing::ElementsAreArray;

// The coordinates are exact in binary, so their bytes are certain. The indices are out of order,
// so sorted or renumbered indices would show.
MeshData ThreeVerticesOneTriangle()
{
    MeshData mesh;
    mesh.vertices = {
        {1.0f, -2.0f, 0.5f, 1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 0, 0, 0, 0}, {-0.0f, 3.0f, 0.25f, 255, 254, 128, 89}};
    mesh.indices = {2, 0, 1};
    return mesh;
}

// 68 bytes: a 4-byte count, 3 vertices of 16 bytes (three floats and four single bytes), another
// 4-byte count and 3 indices of 4 bytes. The lowest byte comes first, so 1.0f, 0x3f800000, is
// written 00 00 80 3f.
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

    ASSERT_TRUE(EncodeCheckedMeshFile(ThreeVerticesOneTriangle(), "the mesh", bytes, &error)) << error;

    EXPECT_THAT(bytes, ElementsAreArray(kThreeVerticesOneTriangleBytes));
}

TEST(MeshFile, EmptyMeshIsEightZeroBytes)
{
    // Starts with old bytes to show that the encoder replaces what the vector holds instead of
    // adding to it.
    std::vector<std::uint8_t> bytes{9, 9, 9};
    std::string error;

    ASSERT_TRUE(EncodeCheckedMeshFile(MeshData(), "the mesh", bytes, &error)) << error;

    EXPECT_EQ(bytes, std::vector<std::uint8_t>(8, 0));
}

TEST(MeshFile, RefusesAnIndexOutOfRange)
{
    MeshData mesh = ThreeVerticesOneTriangle();
    // Adds a second triangle, which the message calls triangle 1 as it counts from 0. With 3
    // vertices the valid indices are 0 to 2, so 3 is the first one out of range.
    mesh.indices.insert(mesh.indices.end(), {0, 3, 1});
    std::vector<std::uint8_t> bytes;
    std::string error;

    EXPECT_FALSE(EncodeCheckedMeshFile(mesh, "the mesh", bytes, &error));
    EXPECT_EQ(error, "the mesh has a vertex index out of range: triangle 1 refers to vertex 3, but the mesh has "
                     "only 3 vertices");
}

TEST(MeshFile, DecodesWhatWasEncoded)
{
    std::vector<std::uint8_t> bytes = kThreeVerticesOneTriangleBytes;
    // Bytes after the index data are accepted and dropped: the mesh encodes to the original 68
    // bytes again.
    bytes.insert(bytes.end(), {0xde, 0xad});
    MeshData mesh;
    std::string error;

    ASSERT_TRUE(DecodeCheckedMeshFile(bytes.data(), bytes.size(), "data/torus.mesh", mesh, &error)) << error;

    std::vector<std::uint8_t> again;
    ASSERT_TRUE(EncodeCheckedMeshFile(mesh, "the mesh", again, &error)) << error;
    // Comparing bytes also catches a lost sign of -0.0f, which compares equal to 0.0f as a number.
    EXPECT_THAT(again, ElementsAreArray(kThreeVerticesOneTriangleBytes));
}

// The generator's own file cut short at each part: the read-back refuses it with the program's
// sentence.
TEST(MeshFile, DecodingRejectsEveryCutOfAFile)
{
    const std::size_t full = kThreeVerticesOneTriangleBytes.size();
    // The lengths fall on the borders of the parts: vertices end at 4 + 3 * 16 = 52, the triangle
    // count at 56 and the indices at 56 + 12 = 68. Below 8 bytes the message speaks of both
    // counts, even at 7, where the vertex count is complete.
    const struct
    {
        std::size_t length;
        const char* error;
    } truncations[] = {
        {0, "The mesh file \"cut.mesh\" is too short for its vertex and triangle counts: it ends at byte 0, and the "
            "counts need 8 bytes"},
        {7, "The mesh file \"cut.mesh\" is too short for its vertex and triangle counts: it ends at byte 7, and the "
            "counts need 8 bytes"},
        {8, "The mesh file \"cut.mesh\" is too short for its 3 vertices: it ends at byte 8 inside the vertex data, "
            "which runs to byte 52"},
        {4 + 48, "The mesh file \"cut.mesh\" is too short for its triangle count: it ends at byte 52, and the count "
                 "runs to byte 56"},
        {4 + 48 + 4, "The mesh file \"cut.mesh\" is too short for its 1 triangle: it ends at byte 56 inside the index "
                     "data, which runs to byte 68"},
        {full - 1, "The mesh file \"cut.mesh\" is too short for its 1 triangle: it ends at byte 67 inside the index "
                   "data, which runs to byte 68"},
    };
    for (const auto& truncation : truncations)
    {
        // The copy holds just the bytes before the cut, so a decoder reading further would leave
        // the vector's storage.
        const std::vector<std::uint8_t> bytes(kThreeVerticesOneTriangleBytes.begin(),
                                              kThreeVerticesOneTriangleBytes.begin() +
                                                  static_cast<std::ptrdiff_t>(truncation.length));
        MeshData mesh;
        std::string error;
        EXPECT_FALSE(DecodeCheckedMeshFile(bytes.data(), bytes.size(), "cut.mesh", mesh, &error)) << truncation.length;
        EXPECT_EQ(error, truncation.error) << truncation.length;
    }

    std::vector<std::uint8_t> badIndex = kThreeVerticesOneTriangleBytes;
    // Byte 64 is the lowest byte of the last index, so this turns that index from 1 into 3 and
    // leaves the file's length right.
    badIndex[full - 4] = 3;
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(DecodeCheckedMeshFile(badIndex.data(), badIndex.size(), "cut.mesh", mesh, &error));
    EXPECT_EQ(error, "The mesh file \"cut.mesh\" has a vertex index out of range: the index at byte 64 is 3, but the "
                     "mesh has only 3 vertices");
}

class MeshFileReadBack : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
};

TEST_P(MeshFileReadBack, RefusesABrokenFileAsTheProgramDoes)
{
    MeshData mesh;
    std::string error;

    EXPECT_FALSE(DecodeCheckedMeshFile(GetParam().bytes.data(), GetParam().bytes.size(), broken_mesh_files::kPath, mesh,
                                       &error));

    // The sentence comes from the shared table, so a change of wording has to be made there too.
    EXPECT_EQ(error, GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(SharedTable, MeshFileReadBack, ::testing::ValuesIn(broken_mesh_files::Files()),
                         [](const ::testing::TestParamInfo<broken_mesh_files::BrokenMeshFile>& testInfo)
                         { return std::string(testInfo.param.name); });
} // namespace
