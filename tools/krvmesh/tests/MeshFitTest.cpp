/*
 * Checks that FitMesh centres a mesh on the origin and scales it evenly until its longest side has
 * the size asked for. FitMesh changes its mesh in place, so the parameterised test keeps the
 * import as a copy and compares the bounding boxes before and after. A cube pins the exact
 * coordinates, and a mesh without extent pins the refusal.
 */
#include "MeshFit.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace krvmesh::test
{
namespace
{
struct FitCase
{
    const char* model;
    double size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase;
// without it a failing case prints as raw bytes.
void PrintTo(const FitCase& c, std::ostream* stream)
{
    *stream << c.model << " to " << c.size;
}

class FittedModel : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FittedModel, IsCentredAndScaledUniformly)
{
    const MeshData original = ImportOrFail(ModelPath(GetParam().model));
    MeshData mesh = original;
    Failure failure;

    ASSERT_TRUE(FitMesh(mesh, GetParam().size, "model", failure)) << failure.message;

    const Bounds before = BoundsOf(original);
    const Bounds after = BoundsOf(mesh);
    double largestBefore = 0.0;
    double largestAfter = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        largestBefore = std::max(largestBefore, before.max[axis] - before.min[axis]);
        largestAfter = std::max(largestAfter, after.max[axis] - after.min[axis]);
    }
    // Relative to the size, because float rounding grows with the coordinates: 1e-5 for size 10,
    // 5e-7 for size 0.5.
    const double tolerance = 1e-6 * GetParam().size;
    EXPECT_NEAR(largestAfter, GetParam().size, tolerance);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The sum is twice the centre on this axis, so it is zero when the box is centred.
        EXPECT_NEAR(after.min[axis] + after.max[axis], 0.0, tolerance) << "axis " << axis;
        // One factor serves all axes: sides of 4, 2 and 1 fitted to 2 become 2, 1 and 0.5.
        const double expectedExtent = (before.max[axis] - before.min[axis]) * GetParam().size / largestBefore;
        EXPECT_NEAR(after.max[axis] - after.min[axis], expectedExtent, tolerance) << "axis " << axis;
    }
    EXPECT_EQ(mesh.indices, original.indices);
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, FittedModel,
                         ::testing::Values(FitCase{"PLY/cube.ply", 2.0}, FitCase{"PLY/Wuson.ply", 3.0},
                                           FitCase{"OBJ/spider.obj", 0.5}, FitCase{"FBX/box.fbx", 10.0},
                                           FitCase{"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 1.0}),
                         [](const ::testing::TestParamInfo<FitCase>& testInfo)
                         { return ModelCaseName(testInfo.param.model); });

TEST(FitMesh, PutsUnitCubeOnMinusOneToOne)
{
    MeshData mesh = ImportOrFail(ModelPath("PLY/cube.ply")); // corners at 0 and 1
    Failure failure;

    ASSERT_TRUE(FitMesh(mesh, 2.0, "model", failure));

    for (const Vertex& vertex : mesh.vertices)
    {
        for (const float coordinate : {vertex.x, vertex.y, vertex.z})
        {
            // Compared exactly: 0 and 1 map to -1 and 1 without rounding, so no tolerance is
            // needed.
            EXPECT_TRUE(coordinate == -1.0f || coordinate == 1.0f) << coordinate;
        }
    }
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

TEST(FitMesh, RefusesAPointModel)
{
    MeshData mesh;
    // One vertex gives a largest extent of 0, by which no scale can be computed.
    mesh.vertices = {{3, 3, 3, 0, 0, 0, 0}};
    mesh.indices = {0, 0, 0};
    Failure failure;

    EXPECT_FALSE(FitMesh(mesh, 2.0, "\"point.obj\"", failure));
    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
    EXPECT_EQ(failure.message, "cannot fit \"point.obj\" to a size: all its vertices lie at one point");
}
} // namespace
} // namespace krvmesh::test
