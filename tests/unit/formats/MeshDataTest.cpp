/*
 * Checks mesh files in both directions, and the rules that a mesh and its counts must meet.
 * Hand-made bytes pin the layout: a vertex count, 16 bytes for each vertex, a triangle count, then
 * three 4-byte indices for each triangle. The rule tests compare the result of a check, and some
 * pass it on to MeshDataProblemText to compare the wording. Reading a file takes two steps,
 * because DecodeMeshFile gets its counts from the result of CheckMeshFile.
 */
#include "formats/MeshData.h"

#include "support/CaseNames.h"
#include "support/MeshBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using mesh_bytes::Vertices;

// The sizes are compared first because memcmp reads the left side's length from both. Comparing
// bytes is stricter than comparing floats: 0.0 and -0.0 would differ here.
bool SameBytes(const std::vector<Vertex>& left, const std::vector<Vertex>& right)
{
    return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size() * sizeof(Vertex)) == 0;
}

TEST(MeshDataTest, WrittenFilePassesAndReadsBack)
{
    const MeshData mesh{Vertices(3), {0, 1, 2, 2, 1, 0}};

    const std::vector<std::uint8_t> bytes = EncodeMeshFile(mesh);
    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());

    // DecodeMeshFile is given no size, only this result, so the test must stop here if the check
    // did not pass.
    ASSERT_EQ(file.check, MeshFileCheck::Valid);
    EXPECT_EQ(file.vertexCount, 3u);
    EXPECT_EQ(file.triangleCount, 2u);
    // By the layout this is 4 + 3 * 16 + 4 + 2 * 12 = 80 bytes.
    EXPECT_EQ(bytes.size(), MeshFileSize(3, 2));
    const MeshData decoded = DecodeMeshFile(bytes.data(), file);
    EXPECT_TRUE(SameBytes(decoded.vertices, mesh.vertices));
    EXPECT_EQ(decoded.indices, mesh.indices);
}

// The expected bytes are written out as the layout has them, little-endian, so that the writer
// is not compared with itself.
TEST(MeshDataTest, WritesTheLayoutByteForByte)
{
    // The floats have exact binary forms, so their bytes can be written by hand: 1.0 is
    // 0x3F800000, stored as 00 00 80 3F. The first colour has four different bytes and the indices
    // are out of order, so a swap of either would show.
    const MeshData mesh{{Vertex{1.0f, -2.0f, 0.5f, 0x10, 0x20, 0x30, 0x40},
                         Vertex{0.0f, 0.25f, -1.0f, 0xFF, 0x00, 0x80, 0x01},
                         Vertex{2.0f, 3.0f, 0.0f, 0x00, 0x00, 0x00, 0xFF}},
                        {0, 2, 1}};
    const std::vector<std::uint8_t> expected{
        0x03, 0x00, 0x00, 0x00,                         // vertex count 3
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, // 1.0, -2.0
        0x00, 0x00, 0x00, 0x3F, 0x10, 0x20, 0x30, 0x40, // 0.5, colour
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E, // 0.0, 0.25
        0x00, 0x00, 0x80, 0xBF, 0xFF, 0x00, 0x80, 0x01, // -1.0, colour
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // 2.0, 3.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, // 0.0, colour
        0x01, 0x00, 0x00, 0x00,                         // triangle count 1
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // indices 0, 2
        0x01, 0x00, 0x00, 0x00,                         // index 1
    };

    EXPECT_EQ(EncodeMeshFile(mesh), expected);
}

TEST(MeshDataTest, AppendsLittleEndianParts)
{
    std::vector<std::uint8_t> bytes;

    // The lowest byte goes first, so 0x12345678 begins with 0x78. Both calls add to the end of the
    // same vector, which gives 4 + 16 = 20 bytes; -0.75 is 0xBF400000 and starts at byte 4.
    AppendMeshUint32(bytes, 0x12345678u);
    AppendMeshVertex(bytes, Vertex{-0.75f, 1.5f, 4096.0f, 0x01, 0x02, 0x03, 0x04});

    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x40, 0xBF, 0x00, 0x00,
                                                0xC0, 0x3F, 0x00, 0x00, 0x80, 0x45, 0x01, 0x02, 0x03, 0x04}));
}

TEST(MeshDataTest, EmptyMeshIsTwoZeroCounts)
{
    EXPECT_EQ(EncodeMeshFile(MeshData()), std::vector<std::uint8_t>(8, 0));
}

TEST(MeshDataTest, WritesWholeTrianglesOnly)
{
    // Four indices make one triangle with one index left over. The writer drops the leftover and
    // counts 1 triangle, so it does not report the loss; CheckMeshData is what names such a mesh
    // as PartialTriangle.
    const std::vector<std::uint8_t> bytes = EncodeMeshFile(MeshData{Vertices(3), {0, 1, 2, 1}});

    EXPECT_EQ(bytes, mesh_bytes::Counted(3, Vertices(3), 1, {0, 1, 2}));
}

struct MeshDataCase
{
    const char* name;
    MeshData mesh;
    MeshDataCheck check;
    // Counts from 0 in the index list. It is also 0 when no index is at fault, so it means
    // something only together with IndexOutOfRange.
    std::size_t badIndexPosition;
};

using test_cases::operator<<;

class MeshDataCheckTest : public ::testing::TestWithParam<MeshDataCase>
{
};

TEST_P(MeshDataCheckTest, NamesTheFirstBrokenRule)
{
    const MeshDataCheckResult result = CheckMeshData(GetParam().mesh);

    EXPECT_EQ(result.check, GetParam().check);
    EXPECT_EQ(result.badIndexPosition, GetParam().badIndexPosition);
}

// An index must be below the vertex count: 2 is valid with three vertices and out of range with
// two. In FirstOfTwoBadIndices both 7 and 5 are too large for three vertices, and the earlier one,
// at position 4, is reported.
INSTANTIATE_TEST_SUITE_P(
    Rules, MeshDataCheckTest,
    ::testing::Values(
        MeshDataCase{"Empty", MeshData(), MeshDataCheck::Valid, 0},
        MeshDataCase{"LastVertexUsed", MeshData{Vertices(3), {2, 2, 2}}, MeshDataCheck::Valid, 0},
        MeshDataCase{"PartialTriangle", MeshData{Vertices(3), {0, 1, 2, 0}}, MeshDataCheck::PartialTriangle, 0},
        // A partial triangle is named before an index out of range.
        MeshDataCase{"PartialTriangleWithABadIndex", MeshData{Vertices(3), {0, 1, 3, 0}},
                     MeshDataCheck::PartialTriangle, 0},
        MeshDataCase{"IndexEqualToTheVertexCount", MeshData{Vertices(2), {0, 1, 2}}, MeshDataCheck::IndexOutOfRange, 2},
        MeshDataCase{"FirstOfTwoBadIndices", MeshData{Vertices(3), {0, 1, 2, 1, 7, 5}}, MeshDataCheck::IndexOutOfRange,
                     4},
        MeshDataCase{"AnyIndexWithoutVertices", MeshData{{}, {0, 0, 0}}, MeshDataCheck::IndexOutOfRange, 0}),
    test_cases::ByName());

// The rules as the tools word them

struct MeshDataTextCase
{
    const char* name;
    MeshData mesh;
    const char* text;
};

class MeshDataProblemTextTest : public ::testing::TestWithParam<MeshDataTextCase>
{
};

TEST_P(MeshDataProblemTextTest, SaysWhichRuleAndWhere)
{
    // The caller's words for the mesh open the sentence, and the rest comes from the check result
    // alone. The bad index at position 4 is named by its triangle, 4 / 3 = 1, counted from 0.
    EXPECT_EQ(MeshDataProblemText("the mesh for \"a.mesh\"", CheckMeshData(GetParam().mesh)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MeshDataProblemTextTest,
    ::testing::Values(
        MeshDataTextCase{"Valid", MeshData{Vertices(3), {0, 1, 2}}, ""},
        MeshDataTextCase{"PartialTriangle", MeshData{Vertices(3), {0, 1, 2, 0}},
                         "the mesh for \"a.mesh\" has 4 indices, which is not a whole number of triangles"},
        MeshDataTextCase{"IndexEqualToTheVertexCount", MeshData{Vertices(2), {0, 1, 2}},
                         "the mesh for \"a.mesh\" has a vertex index out of range: triangle 0 refers to vertex 2, but "
                         "the mesh has only 2 vertices"},
        MeshDataTextCase{"FirstBadIndexInTheSecondTriangle", MeshData{Vertices(3), {0, 1, 2, 1, 7, 5}},
                         "the mesh for \"a.mesh\" has a vertex index out of range: triangle 1 refers to vertex 7, but "
                         "the mesh has only 3 vertices"},
        MeshDataTextCase{"IndexBeyondTheOnlyVertex", MeshData{Vertices(1), {0, 0, 1}},
                         "the mesh for \"a.mesh\" has a vertex index out of range: triangle 0 refers to vertex 1, but "
                         "the mesh has only 1 vertex"},
        MeshDataTextCase{"IndexWithoutVertices", MeshData{{}, {0, 0, 0}},
                         "the mesh for \"a.mesh\" has a vertex index out of range: triangle 0 refers to vertex 0, but "
                         "the mesh has no vertices"}),
    test_cases::ByName());

// Counts too large for a mesh in memory here; the checks take them before a mesh is made.
struct MeshCountsCase
{
    const char* name;
    // The counts are 64 bits wide so that a value beyond 32 bits reaches the check whole.
    std::uint64_t vertexCount;
    std::uint64_t triangleCount;
    MeshDataCheck check;
    const char* text;
};

class MeshCountsCheckTest : public ::testing::TestWithParam<MeshCountsCase>
{
};

TEST_P(MeshCountsCheckTest, HoldsTheProgramsBufferLimits)
{
    const MeshDataCheckResult result = CheckMeshCounts(GetParam().vertexCount, GetParam().triangleCount);

    EXPECT_EQ(result.check, GetParam().check);
    EXPECT_EQ(MeshDataProblemText("\"m.obj\"", result), GetParam().text);
}

// The limits keep each buffer below 2^31 bytes: 134217727 vertices of 16 bytes take 2147483632,
// and one more takes exactly 2^31; 178956970 triangles of 12 bytes take 2147483640, and one more
// goes over. Cut to 32 bits, 0x100000000 would become 0 and pass. When both counts are too large,
// the vertices are named.
INSTANTIATE_TEST_SUITE_P(
    Limits, MeshCountsCheckTest,
    ::testing::Values(MeshCountsCase{"None", 0, 0, MeshDataCheck::Valid, ""},
                      MeshCountsCase{"Largest", 134217727, 178956970, MeshDataCheck::Valid, ""},
                      MeshCountsCase{"OneVertexTooMany", 134217728, 0, MeshDataCheck::TooManyVertices,
                                     "\"m.obj\" has 134217728 vertices; a .mesh file holds at most 134217727"},
                      MeshCountsCase{"OneTriangleTooMany", 0, 178956971, MeshDataCheck::TooManyTriangles,
                                     "\"m.obj\" has 178956971 triangles; a .mesh file holds at most 178956970"},
                      MeshCountsCase{"BothBeyond32Bits", 0x100000000ull, 0x100000000ull, MeshDataCheck::TooManyVertices,
                                     "\"m.obj\" has 4294967296 vertices; a .mesh file holds at most 134217727"}),
    test_cases::ByName());
} // namespace
