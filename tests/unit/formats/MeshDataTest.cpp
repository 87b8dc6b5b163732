#include "formats/MeshData.h"

#include "support/CaseNames.h"
#include "support/MeshBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using mesh_bytes::Vertices;

bool SameBytes(const std::vector<Vertex>& left, const std::vector<Vertex>& right)
{
    return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size() * sizeof(Vertex)) == 0;
}

TEST(MeshDataTest, WrittenFilePassesAndReadsBack)
{
    const MeshData mesh{Vertices(3), {0, 1, 2, 2, 1, 0}};

    const std::vector<std::uint8_t> bytes = EncodeMeshFile(mesh);
    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());

    ASSERT_EQ(file.check, MeshFileCheck::Valid);
    EXPECT_EQ(file.vertexCount, 3u);
    EXPECT_EQ(file.triangleCount, 2u);
    EXPECT_EQ(bytes.size(), MeshFileSize(3, 2));
    const MeshData decoded = DecodeMeshFile(bytes.data(), file);
    EXPECT_TRUE(SameBytes(decoded.vertices, mesh.vertices));
    EXPECT_EQ(decoded.indices, mesh.indices);
}

TEST(MeshDataTest, EmptyMeshIsTwoZeroCounts)
{
    EXPECT_EQ(EncodeMeshFile(MeshData()), std::vector<std::uint8_t>(8, 0));
}

TEST(MeshDataTest, WritesWholeTrianglesOnly)
{
    const std::vector<std::uint8_t> bytes = EncodeMeshFile(MeshData{Vertices(3), {0, 1, 2, 1}});

    EXPECT_EQ(bytes, mesh_bytes::Counted(3, Vertices(3), 1, {0, 1, 2}));
}

struct MeshDataCase
{
    const char* name;
    MeshData mesh;
    MeshDataCheck check;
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
