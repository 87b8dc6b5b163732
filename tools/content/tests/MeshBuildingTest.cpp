/*
 * Checks that WithSharedVertices stores equal vertices once and renumbers the indices without
 * changing what any triangle shows. FloorVertex makes vertices that differ only in x, z and red,
 * and Values turns a vertex into a tuple that can be compared and printed.
 */
#include "MeshBuilding.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
Vertex FloorVertex(float x, float z, std::uint8_t red)
{
    Vertex v;
    v.x = x;
    v.y = 0.0f;
    v.z = z;
    v.r = red;
    v.g = 10;
    v.b = 20;
    v.a = 255;
    return v;
}

auto Values(const Vertex& v)
{
    return std::make_tuple(v.x, v.y, v.z, v.r, v.g, v.b, v.a);
}

TEST(SharedVertices, StoresEqualVerticesOnce)
{
    MeshData mesh;
    // Two tiles of one colour that meet along an edge, each with its own corners, and a third
    // in another colour on the same corners.
    mesh.vertices = {FloorVertex(0, 0, 100), FloorVertex(0, 1, 100), FloorVertex(1, 1, 100), FloorVertex(1, 0, 100),
                     FloorVertex(1, 0, 100), FloorVertex(1, 1, 100), FloorVertex(2, 1, 100), FloorVertex(2, 0, 100),
                     FloorVertex(1, 0, 200), FloorVertex(1, 1, 200), FloorVertex(2, 1, 200)};
    // Vertices 4 and 5 repeat 3 and 2, so 11 become 9. New numbers follow first appearance: the
    // triangle 4, 5, 6 becomes 3, 2, 4, and the third tile's corners start at 6.
    mesh.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10};

    const MeshData shared = content::WithSharedVertices(mesh);

    ASSERT_EQ(shared.vertices.size(), 9u);
    EXPECT_EQ(Values(shared.vertices[4]), Values(FloorVertex(2, 1, 100)));
    EXPECT_EQ(Values(shared.vertices[6]), Values(FloorVertex(1, 0, 200)));
    ASSERT_EQ(shared.indices.size(), mesh.indices.size());
    EXPECT_EQ(std::make_tuple(shared.indices[6], shared.indices[7], shared.indices[8]), std::make_tuple(3u, 2u, 4u));
    // Compares by value through both index lists, so a corner moved to a wrong vertex is found
    // wherever it occurs.
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            EXPECT_EQ(Values(shared.vertices[shared.indices[3 * t + corner]]),
                      Values(mesh.vertices[mesh.indices[3 * t + corner]]))
                << "triangle " << t << ", corner " << corner;
        }
    }
}
} // namespace
