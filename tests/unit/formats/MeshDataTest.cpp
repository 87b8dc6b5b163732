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
} // namespace
