#include "MeshBuilding.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
content::MeshVertex Vertex(float x, float z, std::uint8_t red)
{
    content::MeshVertex v;
    v.x = x;
    v.y = 0.0f;
    v.z = z;
    v.r = red;
    v.g = 10;
    v.b = 20;
    v.a = 255;
    return v;
}

auto Values(const content::MeshVertex& v)
{
    return std::make_tuple(v.x, v.y, v.z, v.r, v.g, v.b, v.a);
}

TEST(SharedVertices, StoresEqualVerticesOnce)
{
    content::MeshData mesh;
    // Two tiles of one colour that meet along an edge, each with its own corners, and a third
    // in another colour on the same corners.
    mesh.vertices = {Vertex(0, 0, 100), Vertex(0, 1, 100), Vertex(1, 1, 100), Vertex(1, 0, 100),
                     Vertex(1, 0, 100), Vertex(1, 1, 100), Vertex(2, 1, 100), Vertex(2, 0, 100),
                     Vertex(1, 0, 200), Vertex(1, 1, 200), Vertex(2, 1, 200)};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {8, 9, 10}};

    const content::MeshData shared = content::WithSharedVertices(mesh);

    ASSERT_EQ(shared.vertices.size(), 9u);
    EXPECT_EQ(Values(shared.vertices[4]), Values(Vertex(2, 1, 100)));
    EXPECT_EQ(Values(shared.vertices[6]), Values(Vertex(1, 0, 200)));
    ASSERT_EQ(shared.triangles.size(), mesh.triangles.size());
    EXPECT_EQ(shared.triangles[2], (content::Triangle{3, 2, 4}));
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            EXPECT_EQ(Values(shared.vertices[shared.triangles[t][corner]]),
                      Values(mesh.vertices[mesh.triangles[t][corner]]))
                << "triangle " << t << ", corner " << corner;
        }
    }
}
} // namespace
