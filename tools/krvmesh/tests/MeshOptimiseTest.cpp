/*
 * Checks that optimising a mesh lowers its vertex cache misses without losing or changing a
 * triangle, first through OptimiseMesh and then through the optimise and import commands.
 * OptimiseMesh changes the mesh in place, so the tests keep a copy from before and compare the two
 * as a triangle set where the order may change, or as a triangle sequence where it must not. ACMR
 * is the number of vertex cache misses per triangle, so lower is better. The inputs are imported
 * models, shuffled where the test needs room for a gain, and built meshes that force one path,
 * such as a rejected order or the FIFO method.
 */
#include "MeshOptimise.h"

#include "MeshWriter.h"
#include "TestSupport.h"

#include <meshoptimizer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace krvmesh::test
{
namespace
{
// Models with many triangles, as Assimp and then the import give them.
const char* const kModels[] = {
    "PLY/Wuson.ply",
    "OBJ/spider.obj",
    "FBX/cubes_with_mirroring_and_pivot.fbx",
    "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
};

// The triangles of `mesh` in a shuffled order (a fixed seed, so every run sees the same order).
MeshData Shuffled(MeshData mesh)
{
    std::vector<std::size_t> order(mesh.TriangleCount());
    for (std::size_t t = 0; t < order.size(); ++t)
    {
        order[t] = t;
    }
    // The standard fixes the numbers mt19937 gives for a seed, but not how std::shuffle or a
    // distribution turns them into positions. Taking `random() % t` below keeps the order the same
    // with any standard library.
    std::mt19937 random(1784);
    for (std::size_t t = order.size(); t > 1; --t) // Fisher-Yates with our own index choice
    {
        std::swap(order[t - 1], order[random() % t]);
    }
    std::vector<std::uint32_t> indices;
    for (const std::size_t t : order)
    {
        // A triangle's three indices move as one block, so its corners keep their order and
        // winding and only its place in the list changes. For t = 2 the block is indices 6 to 8.
        indices.insert(indices.end(), mesh.indices.begin() + std::ptrdiff_t(3 * t),
                       mesh.indices.begin() + std::ptrdiff_t(3 * t + 3));
    }
    mesh.indices = indices;
    return mesh;
}

// Uses EXPECT_TRUE because an ASSERT cannot be used in a function that returns a value. After a
// failure the caller therefore carries on, with the report as OptimiseMesh left it.
OptimiseReport OptimiseOrFail(MeshData& mesh, TriangleOrder order)
{
    OptimiseReport report;
    Failure failure;
    EXPECT_TRUE(OptimiseMesh(mesh, order, "mesh", report, failure)) << failure.message;
    return report;
}

class OptimisedModel : public ::testing::TestWithParam<const char*>
{
};

TEST_P(OptimisedModel, KeepsTrianglesAndRaisesNoAcmr)
{
    const MeshData original = ImportOrFail(ModelPath(GetParam()));
    MeshData mesh = original;

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

    EXPECT_TRUE(IsWellFormed(mesh));
    EXPECT_EQ(TriangleSet(mesh), TriangleSet(original));
    const CacheStatistics before = AnalyseVertexCache(original);
    const CacheStatistics after = AnalyseVertexCache(mesh);
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        // Equality is allowed, since a model may come with an order that cannot be improved. The
        // report must also agree exactly with the analysis made here from the two meshes.
        EXPECT_LE(after.acmr[i], before.acmr[i]) << "cache size " << kCacheSizes[i];
        EXPECT_EQ(report.before.acmr[i], before.acmr[i]);
        EXPECT_EQ(report.after.acmr[i], after.acmr[i]);
    }
}

TEST_P(OptimisedModel, LowersAShuffledAcmr)
{
    MeshData mesh = Shuffled(ImportOrFail(ModelPath(GetParam())));
    const MeshData shuffled = mesh;

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

    EXPECT_TRUE(report.triangleOrderChanged);
    EXPECT_FALSE(report.reorderingRejected);
    EXPECT_EQ(TriangleSet(mesh), TriangleSet(shuffled));
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        // A shuffled order wastes so much that a slight drop would prove little: from an ACMR of
        // 2.0 the result must be below 1.6.
        EXPECT_LT(report.after.acmr[i], 0.8f * report.before.acmr[i]) << "cache size " << kCacheSizes[i];
    }
}

TEST_P(OptimisedModel, KeptOrderOnlyRenumbersVertices)
{
    const MeshData original = Shuffled(ImportOrFail(ModelPath(GetParam())));
    MeshData mesh = original;

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Keep);

    // The sequence has to match even though the vertex numbers may differ, so this compares the
    // triangles by their corners' contents and not by raw indices.
    EXPECT_EQ(TriangleSequence(mesh), TriangleSequence(original));
    EXPECT_FALSE(report.triangleOrderChanged);
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        // Exact equality is right for these floats: giving vertices new numbers one for one
        // changes neither which fetches hit the cache nor the triangle count.
        EXPECT_EQ(report.after.acmr[i], report.before.acmr[i]);
    }
    // Vertices now come in order of first use: each index is at most one past the largest before it.
    std::uint32_t next = 0;
    for (const std::uint32_t index : mesh.indices)
    {
        // With indices 0, 1, 2, 2, 1, 3 `next` goes 1, 2, 3, 3, 3, 4 and the check holds. With 0,
        // 1, 3 it fails at the 3, because `next` is still 2.
        ASSERT_LE(index, next);
        next = std::max(next, index + 1);
    }
}

// Runs each TEST_P above once per model. The name function is needed because GoogleTest takes only
// letters, digits and underscores in a case name, and the paths hold slashes and dots.
INSTANTIATE_TEST_SUITE_P(AssimpTestModels, OptimisedModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<const char*>& testInfo)
                         { return ModelCaseName(testInfo.param); });

// A 64 x 64 grid of quads already ordered for a FIFO cache of 16: meshoptimizer's general order
// is worse at both cache sizes for it, so the optimisation keeps what it has.
MeshData FifoOrderedGrid()
{
    constexpr std::uint32_t n = 64;
    // 64 quads in a row need 65 vertices, so the grid has 65 x 65 = 4225 vertices and 64 x 64 x 2
    // = 8192 triangles.
    constexpr std::uint32_t w = n + 1;
    MeshData mesh;
    for (std::uint32_t y = 0; y < w; ++y)
    {
        for (std::uint32_t x = 0; x < w; ++x)
        {
            mesh.vertices.push_back({float(x), float(y), 0.0f, 255, 255, 255, 255});
        }
    }
    std::vector<std::uint32_t> rows;
    for (std::uint32_t y = 0; y < n; ++y)
    {
        for (std::uint32_t x = 0; x < n; ++x)
        {
            // Relies on the vertices having been added row by row, x fastest. The first quad has a
            // = 0 and gives the triangles 0, 1, 66 and 0, 66, 65.
            const std::uint32_t a = y * w + x;
            rows.insert(rows.end(), {a, a + 1, a + w + 1, a, a + w + 1, a + w});
        }
    }
    // meshoptimizer writes through the bare pointer and does not grow the vector, so it must have
    // its full size before the call.
    mesh.indices.resize(rows.size());
    meshopt_optimizeVertexCacheFifo(mesh.indices.data(), rows.data(), rows.size(), mesh.vertices.size(), 16);
    return mesh;
}

TEST(OptimiseMesh, KeepsOrderThatReorderingWorsens)
{
    const MeshData original = FifoOrderedGrid();
    MeshData mesh = original;

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

    // A rejected order is reported apart from an unchanged one: with TriangleOrder::Keep nothing
    // is tried, while here a new order was tried and given up.
    EXPECT_TRUE(report.reorderingRejected);
    EXPECT_FALSE(report.triangleOrderChanged);
    EXPECT_EQ(TriangleSequence(mesh), TriangleSequence(original));
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        EXPECT_EQ(report.after.acmr[i], report.before.acmr[i]);
    }
}

TEST(OptimiseMesh, DropsUnusedVertices)
{
    MeshData mesh;
    // No triangle uses vertex 0. Dropping it moves the others down by one, so indices 1, 2, 3 must
    // become 0, 1, 2 and still name the same corners.
    mesh.vertices = {{9, 9, 9, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1}, {1, 0, 0, 2, 2, 2, 2}, {0, 1, 0, 3, 3, 3, 3}};
    mesh.indices = {1, 2, 3};
    const MeshData original = mesh;

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

    EXPECT_EQ(report.verticesBefore, 4u);
    EXPECT_EQ(report.verticesAfter, 3u);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_THAT(mesh.indices, ::testing::ElementsAre(0, 1, 2));
    EXPECT_EQ(TriangleSequence(mesh), TriangleSequence(original));
}

TEST(OptimiseMesh, LeavesATrianglelessMeshEmpty)
{
    MeshData mesh;
    mesh.vertices = {{1, 2, 3, 4, 5, 6, 7}};

    const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
    // With no triangles the ratio would be 0 / 0. The report must give 0, as a NaN would compare
    // unequal to everything and fail here.
    EXPECT_EQ(report.before.acmr[0], 0.0f);
    EXPECT_EQ(report.after.acmr[0], 0.0f);
}
// --- Many triangles around one vertex ------------------------------------------------------

// meshopt_optimizeVertexCache takes time that grows with the square of a vertex's triangle
// count: 2 x 20,000 triangles around the two apexes would take seconds, 131,070 most of a
// minute. The FIFO method orders such a mesh instead, in linear time.
TEST(OptimiseMesh, OrdersAroundABusyVertexByTheFifoMethod)
{
    struct Case
    {
        std::uint32_t segments;
        bool usesFifo;
        float mostAcmrAfter; // the FIFO method takes each apex's triangles in their shuffled order
    };
    // One case on each side of the limit that selects the FIFO method. A double cone has
    // `segments` triangles at each apex, so the valence is 1000 in the first case and 20000 in the
    // second.
    const Case cases[] = {{1000, false, 1.1f}, {20000, true, 1.7f}};
    for (const Case& c : cases)
    {
        const MeshData original = Shuffled(DoubleCone(c.segments));
        MeshData mesh = original;

        const OptimiseReport report = OptimiseOrFail(mesh, TriangleOrder::Optimise);

        EXPECT_EQ(report.usedFifo, c.usesFifo) << c.segments;
        // The valence is reported only along with the FIFO method; otherwise it stays 0, even
        // though the first cone has a vertex with 1000 triangles.
        EXPECT_EQ(report.largestValence, c.usesFifo ? c.segments : 0u) << c.segments;
        EXPECT_TRUE(report.triangleOrderChanged) << c.segments;
        EXPECT_EQ(TriangleSet(mesh), TriangleSet(original)) << c.segments;
        EXPECT_EQ(mesh.vertices.size(), original.vertices.size()) << c.segments;
        for (std::size_t i = 0; i < kCacheSizeCount; ++i)
        {
            // Shuffled, nearly every ring vertex is fetched again for each of its triangles.
            EXPECT_GT(report.before.acmr[i], 1.5f) << c.segments;
            // For scale, the cone has about half as many vertices as triangles (20002 to 40000),
            // and each is fetched at least once, so no order can bring the ACMR below about 0.5.
            EXPECT_LT(report.after.acmr[i], c.mostAcmrAfter) << c.segments;
        }
    }
}

TEST(OptimiseCommands, SayWhenTheFifoMethodOrdered)
{
    TemporaryDirectory directory;
    const MeshData cone = Shuffled(DoubleCone(20000));
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("cone.mesh"), cone, failure)) << failure.message;
    WritePly(directory.Path("cone.ply"), cone, PlyNormals::AwayFromTheOrigin);
    const std::string note = "\n  note: 20000 triangles share one vertex, too many for the full vertex cache "
                             "optimisation (its time grows with their square): the quicker FIFO method ordered the "
                             "triangles instead\n";
    struct Case
    {
        std::vector<std::string> arguments;
        bool notes;
    };
    // The note belongs to reordering, not to the mesh: `optimise` reorders unless told to keep the
    // order, and `import` reorders only when asked. All four cases read the same cone, as a .mesh
    // or a .ply file.
    const Case cases[] = {
        {{"optimise", directory.Path("cone.mesh"), directory.Path("out.mesh")}, true},
        {{"import", directory.Path("cone.ply"), directory.Path("out.mesh"), "--optimise-order"}, true},
        {{"optimise", directory.Path("cone.mesh"), directory.Path("out.mesh"), "--keep-triangle-order"}, false},
        {{"import", directory.Path("cone.ply"), directory.Path("out.mesh")}, false},
    };
    for (const Case& c : cases)
    {
        const std::string label = ::testing::PrintToString(c.arguments);

        const RunResult result = RunCommand(c.arguments);

        // Stops the test here, because after a failed command out.mesh could still be the result
        // of an earlier case and the checks below would read that.
        ASSERT_EQ(result.exitCode, 0) << label << result.err;
        EXPECT_EQ(result.err, "") << label;
        EXPECT_EQ(result.out.find(note) != std::string::npos, c.notes) << label << '\n' << result.out;
        const MeshData written = ReadMeshOrFail(directory.Path("out.mesh"));
        // 20000 ring vertices and two apexes make 20002; 20000 triangles at each apex make 40000.
        EXPECT_EQ(written.vertices.size(), 20002u) << label;
        EXPECT_EQ(written.TriangleCount(), 40000u) << label;
    }
    // Each case writes over out.mesh, so at this point it holds the result of the last one, the
    // plain import of cone.ply.
    EXPECT_EQ(TriangleSet(ReadMeshOrFail(directory.Path("out.mesh"))),
              TriangleSet(ImportOrFail(directory.Path("cone.ply"))));
}

// 6,000 triangles with two corners on one vertex and the third on another, the lone corner first,
// second and third in turn: each is one triangle at both vertices, though it uses the first twice,
// and none encloses an area. The same fan with one more triangle that does enclose one can be seen.
MeshData DegenerateFan(bool withOneSeenTriangle)
{
    MeshData mesh;
    mesh.vertices = {{0.0f, 0.0f, 0.0f, 255, 0, 0, 255}, {1.0f, 0.0f, 0.0f, 255, 0, 0, 255}};
    // Vertex 0 fills two corners in each row. Counting corners instead of triangles would give it
    // 12000 rather than 6000, which the note's number would show.
    const std::uint32_t corners[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int triangle = 0; triangle < 6000; ++triangle)
    {
        const std::uint32_t* corner = corners[triangle % 3];
        mesh.indices.insert(mesh.indices.end(), {corner[0], corner[1], corner[2]});
    }
    if (withOneSeenTriangle)
    {
        // This becomes vertex 2 and forms a right triangle of area 0.5 with the other two. It also
        // raises the count at vertex 0 to 6001.
        mesh.vertices.push_back({0.0f, 1.0f, 0.0f, 255, 0, 0, 255});
        mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
    }
    return mesh;
}

TEST(OptimiseCommands, CountTrianglesAndWarnWhenNothingCanBeSeen)
{
    TemporaryDirectory directory;
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("fan.mesh"), DegenerateFan(false), failure)) << failure.message;
    ASSERT_TRUE(WriteMeshFile(directory.Path("seen.mesh"), DegenerateFan(true), failure)) << failure.message;
    WritePly(directory.Path("fan.ply"), DegenerateFan(false), PlyNormals::None);
    const std::string out = directory.Path("out.mesh");
    // The common end of the warning; each case puts the name of its command in front. The warning
    // goes to the error stream, yet the exit code stays 0 because the file is still written.
    const std::string unseen = ": warning: nothing of \"" + out +
                               "\" can be seen: none of its 6000 triangles has three finite corners that enclose "
                               "an area\n";
    struct Case
    {
        std::vector<std::string> arguments;
        const char* trianglesAtTheFirstVertex;
        std::string err;
    };
    const Case cases[] = {
        {{"optimise", directory.Path("fan.mesh"), out}, "6000", "krvmesh optimise" + unseen},
        {{"import", directory.Path("fan.ply"), out, "--optimise-order"}, "6000", "krvmesh import" + unseen},
        {{"optimise", directory.Path("seen.mesh"), out}, "6001", ""},
    };
    for (const Case& c : cases)
    {
        const std::string label = ::testing::PrintToString(c.arguments);

        const RunResult result = RunCommand(c.arguments);

        ASSERT_EQ(result.exitCode, 0) << label << result.err;
        EXPECT_EQ(result.err, c.err) << label;
        // The match starts at the line break and "note: ", so the number is compared whole: 16000
        // would not pass for 6000.
        EXPECT_THAT(result.out, ::testing::HasSubstr("\n  note: " + std::string(c.trianglesAtTheFirstVertex) +
                                                     " triangles share one vertex, too many"))
            << label << '\n'
            << result.out;
    }
}
} // namespace
} // namespace krvmesh::test
