/*
 * Checks that building the scene copies meshes and effects into three global objects and lists
 * their addresses in drawing order. The objects and the list outlive a test, so the fixture resets
 * them before and after each one. The first tests look at the values, the order and the
 * independence from the caller's records; the last ones make the list's allocations fail and
 * expect an empty list and one report.
 */
#include "scene/SceneObjects.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace
{
// The three meshes differ in each of their numbers, so a record copied to the wrong object fails a
// comparison.
const Mesh kTorusMesh{1'200, 400, 11};
const Mesh kFloorMesh{4, 2, 12};
const Mesh kTransparentObjectMesh{24, 12, 13};
const Effect kMeshEffect{DepthTesting | DepthWriting | FaceCulling, 21, 0, 1, 2};
// Shares no program or location with the mesh effect. Its -1 is what OpenGL gives for a uniform
// that a program lacks, and it must be copied unchanged.
const Effect kTransparentEffect{AlphaTransparency | DepthTesting | FaceCulling, 22, 3, -1, 4};

void ExpectSameMesh(const Mesh& actual, const Mesh& expected)
{
    EXPECT_EQ(actual.vertexCount, expected.vertexCount);
    EXPECT_EQ(actual.triangleCount, expected.triangleCount);
    EXPECT_EQ(actual.vertexArrayId, expected.vertexArrayId);
}

// Compares field by field, so a failure names the field that is wrong.
void ExpectSameEffect(const Effect& actual, const Effect& expected)
{
    EXPECT_EQ(actual.renderStates, expected.renderStates);
    EXPECT_EQ(actual.programId, expected.programId);
    EXPECT_EQ(actual.localToWorldLocation, expected.localToWorldLocation);
    EXPECT_EQ(actual.worldToViewLocation, expected.worldToViewLocation);
    EXPECT_EQ(actual.viewToScreenLocation, expected.viewToScreenLocation);
}

// Exact comparison is right here, as positions are assigned and not computed.
void ExpectPosition(const SceneObject& object, float x, float y, float z)
{
    EXPECT_EQ(object.position.x, x);
    EXPECT_EQ(object.position.y, y);
    EXPECT_EQ(object.position.z, z);
}

void ExpectIdentityOrientation(const SceneObject& object)
{
    EXPECT_EQ(object.orientation.w, 1.0f);
    EXPECT_EQ(object.orientation.x, 0.0f);
    EXPECT_EQ(object.orientation.y, 0.0f);
    EXPECT_EQ(object.orientation.z, 0.0f);
}

class SceneObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        ResetScene();
    }
    void TearDown() override { ResetScene(); }

    // Puts the globals back to their start state. The list must lose its capacity as well as its
    // entries: with room for three pointers left over, a rebuild would allocate nothing and an
    // injected allocation failure would never fire.
    static void ResetScene()
    {
        g_torusObject = SceneObject{};
        g_floorObject = SceneObject{};
        g_transparentObject = SceneObject{};
        // Gives back the storage too, so that filling the list allocates again.
        RenderList{}.swap(g_renderList);
    }

    static void Build() { BuildScene(kTorusMesh, kFloorMesh, kTransparentObjectMesh, kMeshEffect, kTransparentEffect); }
};

// Pins the defaults: locations start at -1 because 0 is a valid uniform location, and the
// orientation is the identity, not all zeros.
TEST_F(SceneObjectsTest, NewObjectIsEmptyAtTheOrigin)
{
    const SceneObject object{};

    ExpectSameMesh(object.mesh, Mesh{0, 0, 0});
    ExpectSameEffect(object.effect, Effect{0, 0, -1, -1, -1});
    ExpectPosition(object, 0.0f, 0.0f, 0.0f);
    ExpectIdentityOrientation(object);
}

// The order matters for drawing: a blended object has to come after the opaque ones, whose colours
// it mixes with. The entries are the globals' own addresses, so later changes to an object show
// through the list.
TEST_F(SceneObjectsTest, ListsTorusFloorThenTransparent)
{
    Build();

    EXPECT_THAT(g_renderList, ElementsAre(&g_torusObject, &g_floorObject, &g_transparentObject));
}

TEST_F(SceneObjectsTest, CopiesRecordsAndLowersTheFloor)
{
    Build();

    ExpectSameMesh(g_torusObject.mesh, kTorusMesh);
    ExpectSameEffect(g_torusObject.effect, kMeshEffect);
    ExpectPosition(g_torusObject, 0.0f, 0.0f, 0.0f);

    ExpectSameMesh(g_floorObject.mesh, kFloorMesh);
    ExpectSameEffect(g_floorObject.effect, kMeshEffect);
    ExpectPosition(g_floorObject, 0.0f, -1.0f, 0.0f);

    ExpectSameMesh(g_transparentObject.mesh, kTransparentObjectMesh);
    ExpectSameEffect(g_transparentObject.effect, kTransparentEffect);
    ExpectPosition(g_transparentObject, 0.0f, 0.0f, 0.0f);

    // Going through the list also shows that its pointers lead to complete objects.
    for (const SceneObject* object : g_renderList)
    {
        ExpectIdentityOrientation(*object);
    }
    EXPECT_TRUE(fake::Calls().empty()) << "building the scene touches neither Windows nor OpenGL";
}

TEST_F(SceneObjectsTest, TorusAndFloorShareTheProgram)
{
    Build();

    EXPECT_EQ(g_torusObject.effect.programId, g_floorObject.effect.programId);
    EXPECT_EQ(g_torusObject.effect.localToWorldLocation, g_floorObject.effect.localToWorldLocation);
    EXPECT_EQ(g_torusObject.effect.worldToViewLocation, g_floorObject.effect.worldToViewLocation);
    EXPECT_EQ(g_torusObject.effect.viewToScreenLocation, g_floorObject.effect.viewToScreenLocation);
}

// Shows that the objects hold copies. The caller's records are set to 0 after the build, so an
// object that referred to them would now read 0 in place of, say, 11 or 21.
TEST_F(SceneObjectsTest, LaterRecordChangesStayOut)
{
    Mesh torusMesh = kTorusMesh;
    Mesh floorMesh = kFloorMesh;
    Mesh transparentObjectMesh = kTransparentObjectMesh;
    Effect meshEffect = kMeshEffect;
    Effect transparentEffect = kTransparentEffect;
    BuildScene(torusMesh, floorMesh, transparentObjectMesh, meshEffect, transparentEffect);

    // As graphics shut-down does with the names it deletes.
    torusMesh.vertexArrayId = 0;
    floorMesh.vertexArrayId = 0;
    transparentObjectMesh.vertexArrayId = 0;
    meshEffect.programId = 0;
    transparentEffect.programId = 0;

    // Compares with the constants, since the local records have been cleared.
    EXPECT_EQ(g_torusObject.mesh.vertexArrayId, kTorusMesh.vertexArrayId);
    EXPECT_EQ(g_floorObject.mesh.vertexArrayId, kFloorMesh.vertexArrayId);
    EXPECT_EQ(g_transparentObject.mesh.vertexArrayId, kTransparentObjectMesh.vertexArrayId);
    EXPECT_EQ(g_torusObject.effect.programId, kMeshEffect.programId);
    EXPECT_EQ(g_floorObject.effect.programId, kMeshEffect.programId);
    EXPECT_EQ(g_transparentObject.effect.programId, kTransparentEffect.programId);
}

// A second build must replace the list; appending would give six entries and draw each object
// twice.
TEST_F(SceneObjectsTest, RebuildListsEachObjectOnce)
{
    Build();
    Build();

    EXPECT_THAT(g_renderList, ElementsAre(&g_torusObject, &g_floorObject, &g_transparentObject));
}

// The parameter is the number of allocations that succeed before one fails: 0 fails the first
// entry, 2 the third, when two pointers are already listed.
class RenderListAllocationTest : public SceneObjectsTest, public ::testing::WithParamInterface<int>
{
};

// The list grows one entry at a time; whichever growth fails, no partial list is left behind.
TEST_P(RenderListAllocationTest, FailureLeavesTheListEmpty)
{
    FailOneAllocationAfter(GetParam());
    Build();
    // Must come before the checks, because the test framework and the strings below allocate too.
    StopFailingAllocations();

    EXPECT_TRUE(g_renderList.empty());
    ExpectRendererReports({"There is not enough memory for the render list"});
    // The copies are still made; with no list entry nothing draws them.
    ExpectSameMesh(g_torusObject.mesh, kTorusMesh);
    // The floor is still lowered, so the failure of the list doesn't stop the rest of the build.
    ExpectPosition(g_floorObject, 0.0f, -1.0f, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(SceneObjects, RenderListAllocationTest, ::testing::Values(0, 1, 2),
                         [](const auto& testInfo) { return "AtGrowth" + std::to_string(testInfo.param + 1); });
} // namespace
