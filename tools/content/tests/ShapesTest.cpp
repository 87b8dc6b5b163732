/*
 * Builds torus, rounded box and floor meshes from parameter structs and checks properties that can
 * be measured on the finished triangles: closure, facing, distance from the ideal surface, colours
 * and counts. Parameterised fixtures make a fresh mesh in SetUp and run the same checks over a
 * table of named shapes, while plain tests compare two builds or place the content's meshes
 * against each other. The helpers turn the flat index list into triangles, and corner positions
 * into normals and centroids in double precision. The closing test passes parameters outside the
 * limits and expects a reason, an exit code and an untouched mesh.
 */
#include "ContentParameters.h"
#include "Shapes.h"
#include "Trigonometry.h"

#include "formats/MeshData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

// Readable test names for the parameter cases.
namespace content
{
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of their parameter types. Elsewhere they would be passed over and a failing case would
// be printed as raw bytes.
void PrintTo(const TorusParameters& p, std::ostream* out)
{
    *out << "torus " << p.ringSegments << " x " << p.tubeSegments << ", radii " << p.ringRadius << " and "
         << p.tubeRadius << ", tilted " << p.tiltDegrees << " degrees, halved up to " << p.refinement.halvings
         << " times";
}

// The box's sizes are printed as full widths, twice the half extents: half extents of 1, 0.5 and 2
// read as 2 x 1 x 4.
void PrintTo(const RoundedBoxParameters& p, std::ostream* out)
{
    *out << "rounded box " << 2 * p.halfExtents.x << " x " << 2 * p.halfExtents.y << " x " << 2 * p.halfExtents.z
         << ", corner radius " << p.cornerRadius << ", " << p.arcSegments << " arc segments halved up to "
         << p.refinement.halvings << " times, cells of " << p.flatCellSize;
}

void PrintTo(const FloorParameters& p, std::ostream* out)
{
    *out << "floor of " << p.tilesPerSide << " x " << p.tilesPerSide << " tiles of " << p.tileSize << ", fading from "
         << p.fadeStart << " to " << p.fadeEnd << (p.mergeFadedTiles ? ", merged beyond" : ", not merged");
}
} // namespace content

namespace
{
using content::Vector3d;

// The corners of one triangle, in their stored order.
using Triangle = std::array<std::uint32_t, 3>;

// Splits the flat index list into groups of three, keeping the corner order because the facing
// checks depend on it. The indices are copied without a range check.
std::vector<Triangle> Triangles(const MeshData& mesh)
{
    std::vector<Triangle> triangles(mesh.TriangleCount());
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        // Triangle 2, for example, takes the indices at 6, 7 and 8.
        triangles[t] = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
    }
    return triangles;
}

// A case of a shape's table: its name, which ends the test's name, and the shape's parameters.
template <typename Parameters> struct NamedShape
{
    const char* name;
    Parameters parameters;
};

// Prints the case's name and then hands the parameters back to GoogleTest, which picks the
// overload in namespace content that matches their type.
template <typename Parameters> void PrintTo(const NamedShape<Parameters>& shape, std::ostream* out)
{
    *out << shape.name << ": " << ::testing::PrintToString(shape.parameters);
}

// Turns a case's name into the last part of the test's name. GoogleTest accepts only letters,
// digits and underscores there and needs the names within one suite to differ, so new table
// entries must keep to that.
struct ShapeName
{
    template <typename Parameters>
    std::string operator()(const ::testing::TestParamInfo<NamedShape<Parameters>>& testInfo) const
    {
        return testInfo.param.name;
    }
};

// Widens the stored floats to doubles, which is exact, so that later sums and products add little
// rounding of their own.
Vector3d Position(const Vertex& v)
{
    return {v.x, v.y, v.z};
}

// Looks the corner up without a bounds check: the triangle's indices must be below the vertex
// count, which HaveValidIndicesAndRealTriangles tests before it calls anything that comes here.
Vector3d Corner(const MeshData& mesh, const Triangle& triangle, std::size_t corner)
{
    return Position(mesh.vertices[triangle[corner]]);
}

// Points along the front side (counter-clockwise corners); its length is twice the area.
Vector3d FrontNormal(const MeshData& mesh, const Triangle& t)
{
    // Both edges start at corner 0 and the one to corner 1 comes first. Swapping the operands
    // would negate the result and turn the outcome of the facing tests around.
    return content::Cross(Corner(mesh, t, 1) - Corner(mesh, t, 0), Corner(mesh, t, 2) - Corner(mesh, t, 0));
}

Vector3d Centroid(const MeshData& mesh, const Triangle& t)
{
    return (1.0 / 3.0) * (Corner(mesh, t, 0) + Corner(mesh, t, 1) + Corner(mesh, t, 2));
}

// A closed surface with consistent faces: every edge, taken by the positions of its ends, is
// walked exactly once in each direction. Cracks, holes, overlaps and flipped triangles fail it.
void ExpectClosedAndConsistentlyFaced(const MeshData& mesh)
{
    using Point = std::tuple<float, float, float>;
    // Keyed by position instead of index, so that triangles still meet where a vertex is stored
    // more than once. The floats are compared exactly: copies of a point that differ in their last
    // bit count as a crack.
    std::map<std::pair<Point, Point>, int> directedEdges;
    const auto point = [&mesh](std::uint32_t index)
    {
        const Vertex& v = mesh.vertices[index];
        return Point{v.x, v.y, v.z};
    };
    for (const Triangle& t : Triangles(mesh))
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            // The remainder closes the loop, giving the edges 0 to 1, 1 to 2 and 2 to 0.
            ++directedEdges[{point(t[corner]), point(t[(corner + 1) % 3])}];
        }
    }
    int faults = 0;
    for (const auto& [edge, count] : directedEdges)
    {
        const auto reverse = directedEdges.find({edge.second, edge.first});
        // A hole leaves edges without a reverse. A single flipped triangle in a closed mesh walks
        // its three edges the same way as its neighbours do, which gives three entries with a
        // count of 2 and no reverse, so three faults. A mesh without triangles has no edges and
        // passes.
        if (count != 1 || reverse == directedEdges.end() || reverse->second != 1)
        {
            ++faults;
        }
    }
    EXPECT_EQ(faults, 0) << "of " << directedEdges.size() << " directed edges";
}

// Like the two functions after it, this uses EXPECT_TRUE because the ASSERT macros return without
// a value and so cannot be used in a function that returns a mesh. After a failure the caller
// still gets the mesh as the failed call left it.
MeshData MakeContentTorus()
{
    MeshData mesh;
    Failure failure;
    EXPECT_TRUE(content::MakeTorus(content::TorusContent(), content::TorusLight(), mesh, failure)) << failure.message;
    return mesh;
}

MeshData MakeContentFloor()
{
    MeshData mesh;
    Failure failure;
    EXPECT_TRUE(content::MakeFloor(content::FloorContent(), mesh, failure)) << failure.message;
    return mesh;
}

// The content's transparent object is a rounded box with a light of its own, so the tests of
// rounded boxes cover it too.
MeshData MakeContentTransparentObject()
{
    MeshData mesh;
    Failure failure;
    EXPECT_TRUE(
        content::MakeRoundedBox(content::TransparentObjectContent(), content::TransparentObjectLight(), mesh, failure))
        << failure.message;
    return mesh;
}

// ---- All three meshes of the content ----

struct ContentMeshCase
{
    const char* name;
    // Holds a function instead of a finished mesh, so that the mesh is built while its test runs,
    // not while the tests are being registered, and a failure to build it is reported in that
    // test.
    std::function<MeshData()> make;
};

// Prints the name alone, since the function beside it has no readable form.
void PrintTo(const ContentMeshCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs no state: its tests call the case's make function themselves.
class ContentMeshes : public ::testing::TestWithParam<ContentMeshCase>
{
};

// Counts the faults and reports them as totals, so that a broken mesh gives two numbers instead of
// a message per triangle.
TEST_P(ContentMeshes, HaveValidIndicesAndRealTriangles)
{
    const MeshData mesh = GetParam().make();
    // Without this an empty mesh would pass, since the loop below would find nothing to count.
    ASSERT_FALSE(mesh.indices.empty());
    int outOfRange = 0;
    int degenerate = 0;
    for (const Triangle& t : Triangles(mesh))
    {
        // Must come before the area check, which reads the vertices through these indices. The
        // continue below skips that check for a triangle that would read past the end.
        if (std::any_of(t.begin(), t.end(), [&mesh](std::uint32_t i) { return i >= mesh.vertices.size(); }))
        {
            ++outOfRange;
            continue;
        }
        // The normal's length is twice the area, so this limit stands for an area of 5e-8.
        if (content::Length(FrontNormal(mesh, t)) < 1e-7)
        {
            ++degenerate;
        }
    }
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(degenerate, 0);
}

TEST_P(ContentMeshes, EncodeToTheExpectedSize)
{
    const MeshData mesh = GetParam().make();
    std::vector<std::uint8_t> bytes;
    std::string error;

    ASSERT_TRUE(EncodeCheckedMeshFile(mesh, "the mesh", bytes, &error)) << error;

    // The size is a fixed 8 bytes plus 16 per vertex and 12 per triangle. A single quad of 4
    // vertices and 2 triangles would take 8 + 64 + 24 = 96 bytes.
    EXPECT_EQ(bytes.size(), 8 + 16 * mesh.vertices.size() + 12 * mesh.TriangleCount());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ContentMeshes,
                         ::testing::Values(ContentMeshCase{"torus", MakeContentTorus},
                                           ContentMeshCase{"floor", MakeContentFloor},
                                           ContentMeshCase{"transparentObject", MakeContentTransparentObject}),
                         [](const ::testing::TestParamInfo<ContentMeshCase>& meshCase) { return meshCase.param.name; });

// ---- Torus ----

content::TorusParameters Torus(std::uint32_t ringSegments, std::uint32_t tubeSegments, std::int32_t tiltDegrees,
                               double ringRadius, double tubeRadius)
{
    // Fields not set here, the refinement among them, keep the defaults of TorusParameters. Use
    // Refined to give such a torus a camera reach.
    content::TorusParameters p;
    p.ringSegments = ringSegments;
    p.tubeSegments = tubeSegments;
    p.tiltDegrees = tiltDegrees;
    p.ringRadius = ringRadius;
    p.tubeRadius = tubeRadius;
    return p;
}

using NamedTorus = NamedShape<content::TorusParameters>;

// Gives each torus test its own freshly built mesh and the direction of the ring's axis, against
// which the tests measure the tube.
class TorusShapes : public ::testing::TestWithParam<NamedTorus>
{
protected:
    void SetUp() override
    {
        Failure failure;
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests can rely on
        // a mesh that was built.
        ASSERT_TRUE(content::MakeTorus(Shape(), content::TorusLight(), mesh, failure)) << failure.message;
        // The tilt is passed as a fraction of a full turn, in 360ths. Without a tilt the axis is
        // (0, 1, 0); at 90 degrees it is (0, 0, 1), and a negative tilt leans it towards -z.
        const content::SineCosine tilt = content::SineCosineOfTurn(Shape().tiltDegrees, 360);
        axis = {0.0, tilt.cosine, tilt.sine};
    }

    // The point of the ring's centre circle nearest to p.
    Vector3d TubeCentreNear(Vector3d p) const
    {
        // Removing the part along the axis leaves the direction from the axis to p, which is then
        // stretched to the ring's radius. With a radius of 1 and an upright axis, both (1.35, 0,
        // 0) and (1, 0.35, 0) lead to (1, 0, 0). A point on the axis has no such direction, but a
        // tube thinner than the ring's radius keeps its surface off the axis.
        const Vector3d inRingPlane = p - content::Dot(p, axis) * axis;
        return Shape().ringRadius * content::Normalised(inRingPlane);
    }

    static const content::TorusParameters& Shape() { return GetParam().parameters; }

    MeshData mesh;
    Vector3d axis; // the ring's axis after the tilt
};

// A closed surface with a hole has as many edges as vertices and faces together; with three
// edges to a triangle and two triangles to an edge, that is two triangles per vertex.
TEST_P(TorusShapes, HasTwoTrianglesPerVertex)
{
    // This holds only if neighbouring triangles share their vertices: a seam stored twice would
    // add vertices without adding triangles. The smallest grid, 3 by 3, has 9 vertices and 18
    // triangles.
    EXPECT_EQ(mesh.TriangleCount(), 2 * mesh.vertices.size());
}

TEST_P(TorusShapes, EveryVertexLiesWithinHalfASagittaOfTheTube)
{
    // The vertices sit off the round surface by half the sagitta of their facets, which are no
    // longer than the even grid's: its steps around the tube and around the ring's outside.
    const content::TorusParameters& p = Shape();
    const double pi = 3.14159265358979323846;
    // A chord over one of n steps subtends 2 pi / n, so its sagitta is the radius times 1 - cos(pi
    // / n). For 3 by 3 segments with radii 1 and 0.5 both cosines are 0.5, and the bound is 0.5 *
    // (0.25 + 0.75) = 0.5. The ring's part uses the outside radius, where its steps are longest.
    const double bound = 0.5 * (p.tubeRadius * (1.0 - std::cos(pi / p.tubeSegments)) +
                                (p.ringRadius + p.tubeRadius) * (1.0 - std::cos(pi / p.ringSegments)));
    double worst = 0.0;
    for (const Vertex& v : mesh.vertices)
    {
        const Vector3d position = Position(v);
        // The absolute value makes vertices outside the tube count as much as those inside it.
        worst = std::max(worst, std::abs(content::Length(position - TubeCentreNear(position)) - p.tubeRadius));
    }
    // The added 1e-6 leaves room for the rounding of positions to float.
    EXPECT_LT(worst, bound + 1e-6);
}

TEST_P(TorusShapes, TrianglesFaceAwayFromTheTube)
{
    // Each corner lies on the tube around the centre circle's point nearest to it; the
    // triangle's own tube centre is the mean of its corners' ones, also when the torus is coarse.
    int inwards = 0;
    for (const Triangle& t : Triangles(mesh))
    {
        const Vector3d tubeCentre =
            (1.0 / 3.0) * (TubeCentreNear(Corner(mesh, t, 0)) + TubeCentreNear(Corner(mesh, t, 1)) +
                           TubeCentreNear(Corner(mesh, t, 2)));
        // Written as a negated comparison so that a zero or NaN product also counts as a fault,
        // where testing for "<= 0" would let NaN through.
        if (!(content::Dot(FrontNormal(mesh, t), Centroid(mesh, t) - tubeCentre) > 0.0))
        {
            ++inwards;
        }
    }
    EXPECT_EQ(inwards, 0) << "of " << mesh.TriangleCount();
}

TEST_P(TorusShapes, IsAClosedSurface)
{
    ExpectClosedAndConsistentlyFaced(mesh);
}

TEST_P(TorusShapes, IsOpaque)
{
    EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.a == 255; }));
}

// A camera reach off to the torus's -x side and above, where the content's is in front.
content::Refinement SideReach()
{
    // Starts from the content's refinement, so that its pixel and colour limits still apply, and
    // changes only the number of halvings and the box of camera positions.
    content::Refinement refinement = content::TorusContent().refinement;
    refinement.halvings = 3;
    refinement.camerasFrom = {-12.0, 1.0, -2.0};
    refinement.camerasTo = {-6.0, 3.0, 2.0};
    return refinement;
}

// Takes the parameters by value, so the caller's copy stays as it was and one base shape can serve
// with and without a refinement.
content::TorusParameters Refined(content::TorusParameters p, content::Refinement refinement)
{
    p.refinement = refinement;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Shapes, TorusShapes,
                         ::testing::Values(NamedTorus{"Content", content::TorusContent()},
                                           NamedTorus{"Reference", content::ReferenceContent().torus},
                                           NamedTorus{"Fewest", Torus(3, 3, 0, 1.0, 0.5)},
                                           NamedTorus{"TiltedBack", Torus(5, 7, -45, 2.0, 0.3)},
                                           NamedTorus{"AlmostNoHole", Torus(200, 3, 90, 1.0, 0.99)},
                                           NamedTorus{"RefinedFromTheSide",
                                                      Refined(Torus(12, 6, 10, 1.5, 0.5), SideReach())}),
                         ShapeName());

TEST(Torus, EvenGridHasAVertexPerStep)
{
    for (const content::TorusParameters& p : {Torus(3, 3, 0, 1.0, 0.5), Torus(48, 24, 30, 1.0, 0.35)})
    {
        MeshData mesh;
        Failure failure;
        ASSERT_TRUE(content::MakeTorus(p, content::TorusLight(), mesh, failure)) << failure.message;
        // The first factor is widened before multiplying, so the product is not computed in 32
        // bits. The two cases expect 9 and 1152 vertices.
        EXPECT_EQ(mesh.vertices.size(), std::size_t{p.ringSegments} * p.tubeSegments);
    }
}

// Cameras that look along -z from far off to the side have nothing of the shape in view.
content::Refinement ReachOutOfView()
{
    // Keeps the content's halvings, so that an unchanged grid is due to the view and not to
    // refinement being switched off.
    content::Refinement refinement = content::TorusContent().refinement;
    refinement.camerasFrom = {50.0, 0.0, 5.0};
    refinement.camerasTo = {60.0, 0.0, 10.0};
    return refinement;
}

// Compares the triangles exactly and the positions to within 1e-6.
void ExpectSameVertices(const MeshData& actual, const MeshData& expected)
{
    // Must be fatal, since the loop below reads both lists with one index. It ends this function
    // only; the calling test goes on.
    ASSERT_EQ(actual.vertices.size(), expected.vertices.size());
    EXPECT_EQ(actual.indices, expected.indices);
    double worst = 0.0;
    for (std::size_t i = 0; i < actual.vertices.size(); ++i)
    {
        worst = std::max(worst, content::Length(Position(actual.vertices[i]) - Position(expected.vertices[i])));
    }
    EXPECT_LT(worst, 1e-6);
}

// Builds one torus three ways: without refinement, with cameras that cannot see it, and with the
// content's cameras. The first two must agree.
TEST(Torus, SeenByNoCameraKeepsTheEvenGrid)
{
    const content::TorusParameters even = Torus(12, 6, 30, 1.0, 0.35);
    MeshData unrefined;
    MeshData refined;
    Failure failure;
    ASSERT_TRUE(content::MakeTorus(even, content::TorusLight(), unrefined, failure)) << failure.message;
    ASSERT_TRUE(content::MakeTorus(Refined(even, ReachOutOfView()), content::TorusLight(), refined, failure))
        << failure.message;
    ExpectSameVertices(refined, unrefined);

    // The counterpart to the comparison above: the same 72-vertex grid must grow beyond 288
    // vertices once it is in view, which shows that refinement does act on a torus of this size.
    MeshData seen;
    content::TorusParameters seenFromTheFront = even;
    seenFromTheFront.refinement = content::TorusContent().refinement;
    ASSERT_TRUE(content::MakeTorus(seenFromTheFront, content::TorusLight(), seen, failure)) << failure.message;
    EXPECT_GT(seen.vertices.size(), 4 * unrefined.vertices.size());
}

// How many of a torus's vertices lie on the tube's half that faces away from the axis, and how
// many on the half that faces it (the hole's side); those on the circles between are in neither.
std::pair<int, int> VerticesOnTheTubesSides(const MeshData& mesh, const content::TorusParameters& p)
{
    const content::SineCosine tilt = content::SineCosineOfTurn(p.tiltDegrees, 360);
    // The same axis as in the TorusShapes fixture, worked out again because this function also
    // serves tests without the fixture.
    const Vector3d axis{0.0, tilt.cosine, tilt.sine};
    std::pair<int, int> sides{0, 0};
    for (const Vertex& v : mesh.vertices)
    {
        const Vector3d position = Position(v);
        const Vector3d outwards = content::Normalised(position - content::Dot(position, axis) * axis);
        // Equals the vertex's distance from the axis less the ring's radius. With radii 1 and 0.35
        // it runs from 0.35 on the outside to -0.35 in the hole, and is 0 on the circles along the
        // top and bottom of the tube.
        const double away = content::Dot(position - p.ringRadius * outwards, outwards);
        // On those two circles rounding alone would decide the sign. The margin keeps them out of
        // both counts, so that they cannot upset the exact comparison of the outer halves.
        if (away > 1e-6)
        {
            ++sides.first;
        }
        else if (away < -1e-6)
        {
            ++sides.second;
        }
    }
    return sides;
}

// The two tori differ in holeSideOutlineScale alone, 1 against 4. The larger scale must leave
// fewer vertices on the hole's side, while the count on the outer side has to match exactly.
TEST(Torus, TheHolesOutlineLimitChangesTheHolesSideAlone)
{
    content::TorusParameters tight = content::TorusContent();
    tight.holeSideOutlineScale = 1.0;
    content::TorusParameters loose = tight;
    loose.holeSideOutlineScale = 4.0;
    MeshData tightMesh;
    MeshData looseMesh;
    Failure failure;
    ASSERT_TRUE(content::MakeTorus(tight, content::TorusLight(), tightMesh, failure)) << failure.message;
    ASSERT_TRUE(content::MakeTorus(loose, content::TorusLight(), looseMesh, failure)) << failure.message;

    const std::pair<int, int> tightSides = VerticesOnTheTubesSides(tightMesh, tight);
    const std::pair<int, int> looseSides = VerticesOnTheTubesSides(looseMesh, loose);
    EXPECT_EQ(looseSides.first, tightSides.first);
    EXPECT_LT(looseSides.second, tightSides.second);
}

// ---- Rounded box ----

content::RoundedBoxParameters RoundedBox(Vector3d halfExtents, double cornerRadius, std::uint32_t arcSegments,
                                         double flatCellSize)
{
    // The alpha of 0.5 is what HasTheGivenAlpha looks for in these shapes. The refinement keeps
    // its default, as in Torus.
    content::RoundedBoxParameters p;
    p.halfExtents = halfExtents;
    p.cornerRadius = cornerRadius;
    p.arcSegments = arcSegments;
    p.flatCellSize = flatCellSize;
    p.alpha = 0.5;
    return p;
}

using NamedRoundedBox = NamedShape<content::RoundedBoxParameters>;

// Builds one rounded box per test. The box is centred on the origin, which the facing and extent
// tests rely on.
class RoundedBoxShapes : public ::testing::TestWithParam<NamedRoundedBox>
{
protected:
    void SetUp() override
    {
        Failure failure;
        ASSERT_TRUE(content::MakeRoundedBox(Shape(), content::TransparentObjectLight(), mesh, failure))
            << failure.message;
    }

    static const content::RoundedBoxParameters& Shape() { return GetParam().parameters; }

    MeshData mesh;
};

// The rounded box's version of the torus test: cameras that have the box out of view must give the
// same grid as no refinement, vertex for vertex.
TEST(RoundedBox, SeenByNoCameraKeepsTheEvenGrid)
{
    const content::RoundedBoxParameters even = RoundedBox({1.0, 0.5, 2.0}, 0.3, 2, 0.5);
    MeshData unrefined;
    MeshData refined;
    Failure failure;
    ASSERT_TRUE(content::MakeRoundedBox(even, content::TransparentObjectLight(), unrefined, failure))
        << failure.message;
    content::RoundedBoxParameters outOfView = even;
    outOfView.refinement = ReachOutOfView();
    ASSERT_TRUE(content::MakeRoundedBox(outOfView, content::TransparentObjectLight(), refined, failure))
        << failure.message;
    ExpectSameVertices(refined, unrefined);
}

TEST_P(RoundedBoxShapes, VerticesLieWithinASagittaOfTheSurface)
{
    // Off the rounding by half the sagitta of their facets along each of two directions, which
    // are no longer than the even grid's steps of an eighth of a turn over arcSegments; on the
    // flat parts, on the surface.
    const double pi = 3.14159265358979323846;
    // A step is an eighth of a turn over arcSegments, or pi / (4 * arcSegments), and a sagitta
    // takes the cosine of half of that. Half a sagitta in each of two directions adds up to one.
    // With one arc segment and a radius of 0.1 the bound is 0.1 * (1 - cos(22.5 degrees)), about
    // 0.0076.
    const double bound = Shape().cornerRadius * (1.0 - std::cos(pi / (8.0 * Shape().arcSegments)));
    double worst = 0.0;
    double worstFlat = 0.0;
    for (const Vertex& v : mesh.vertices)
    {
        // The distance is signed, negative inside the box, so its absolute value covers errors to
        // both sides.
        const double off = std::abs(content::RoundedBoxDistance(Shape(), Position(v)));
        worst = std::max(worst, off);
        const Vector3d h = Shape().halfExtents;
        // Picks the vertices on the flat faces at the positive ends of the axes. The half extents
        // are cast to float because the vertices hold floats: a value that float cannot represent
        // exactly would not compare equal as a double.
        if (v.x == static_cast<float>(h.x) || v.y == static_cast<float>(h.y) || v.z == static_cast<float>(h.z))
        {
            worstFlat = std::max(worstFlat, off);
        }
    }
    EXPECT_LT(worst, bound + 1e-6);
    EXPECT_LT(worstFlat, 1e-6);
}

TEST_P(RoundedBoxShapes, TrianglesFaceOutward)
{
    int inwards = 0;
    for (const Triangle& t : Triangles(mesh))
    {
        // Works because the box is convex and holds the origin: seen from there, each outward
        // normal points the same way as its triangle's centroid. The torus needs its tube's centre
        // instead, as its hole's side faces the origin.
        if (!(content::Dot(FrontNormal(mesh, t), Centroid(mesh, t)) > 0.0))
        {
            ++inwards;
        }
    }
    EXPECT_EQ(inwards, 0) << "of " << mesh.TriangleCount();
}

TEST_P(RoundedBoxShapes, IsAClosedSurface)
{
    ExpectClosedAndConsistentlyFaced(mesh);
}

TEST_P(RoundedBoxShapes, HasTheGivenAlpha)
{
    // The mesh stores alpha as a byte, so the parameter goes through the same conversion before
    // the two are compared.
    const std::uint8_t alpha = content::ColourByte(Shape().alpha);
    EXPECT_TRUE(
        std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [alpha](const Vertex& v) { return v.a == alpha; }));
}

TEST_P(RoundedBoxShapes, ReachesItsHalfExtents)
{
    // Starts with the bounds the wrong way round, so that the first vertex replaces both.
    Vector3d lowest{1e9, 1e9, 1e9};
    Vector3d highest{-1e9, -1e9, -1e9};
    for (const Vertex& v : mesh.vertices)
    {
        lowest = {std::min<double>(lowest.x, v.x), std::min<double>(lowest.y, v.y), std::min<double>(lowest.z, v.z)};
        highest = {std::max<double>(highest.x, v.x), std::max<double>(highest.y, v.y),
                   std::max<double>(highest.z, v.z)};
    }
    const Vector3d h = Shape().halfExtents;
    // EXPECT_FLOAT_EQ allows a difference of a few units in the last place. Testing both ends of
    // each axis also shows that the box is centred.
    EXPECT_FLOAT_EQ(static_cast<float>(highest.x), static_cast<float>(h.x));
    EXPECT_FLOAT_EQ(static_cast<float>(highest.y), static_cast<float>(h.y));
    EXPECT_FLOAT_EQ(static_cast<float>(highest.z), static_cast<float>(h.z));
    EXPECT_FLOAT_EQ(static_cast<float>(lowest.x), static_cast<float>(-h.x));
    EXPECT_FLOAT_EQ(static_cast<float>(lowest.y), static_cast<float>(-h.y));
    EXPECT_FLOAT_EQ(static_cast<float>(lowest.z), static_cast<float>(-h.z));
}

content::RoundedBoxParameters Refined(content::RoundedBoxParameters p, content::Refinement refinement)
{
    p.refinement = refinement;
    return p;
}

// The cases after the content's cover the extremes: a flat cell size larger than the box itself, a
// slab whose radius of 0.4 in a half height of 0.5 leaves little flat side, and a near sphere
// whose flat parts are 0.02 wide. Each runs through all the tests of the fixture.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RoundedBoxShapes,
    ::testing::Values(NamedRoundedBox{"Content", content::TransparentObjectContent()},
                      NamedRoundedBox{"Reference", content::ReferenceContent().transparentObject},
                      NamedRoundedBox{"RefinedFromTheSide",
                                      Refined(RoundedBox({1.0, 0.5, 2.0}, 0.3, 2, 0.5), SideReach())},
                      NamedRoundedBox{"OneArcSegment", RoundedBox({1.0, 1.0, 1.0}, 0.1, 1, 10.0)},
                      NamedRoundedBox{"FlatSlab", RoundedBox({3.0, 0.5, 1.0}, 0.4, 4, 0.3)},
                      NamedRoundedBox{"AlmostASphere", RoundedBox({1.0, 1.0, 1.0}, 0.99, 16, 0.01)}),
    ShapeName());

// ---- Floor ----

content::FloorParameters Floor(std::uint32_t tilesPerSide, double tileSize)
{
    // Starts from the content's floor, so the colours, the fade and the merging stay as they are
    // there. With few or small tiles the fade may therefore lie outside the floor altogether.
    content::FloorParameters p = content::FloorContent();
    p.tilesPerSide = tilesPerSide;
    p.tileSize = tileSize;
    return p;
}

// A floor of tiles of 1 whose fade ends within it, so that it merges tiles.
content::FloorParameters FadingFloor(std::uint32_t tilesPerSide, double fadeStart, double fadeEnd)
{
    content::FloorParameters p = Floor(tilesPerSide, 1.0);
    p.fadeStart = fadeStart;
    p.fadeEnd = fadeEnd;
    return p;
}

// Gives the same floor with merging off, as a counterpart in which each tile keeps its own quad.
content::FloorParameters Unmerged(content::FloorParameters p)
{
    p.mergeFadedTiles = false;
    return p;
}

using Tile = std::pair<std::int64_t, std::int64_t>; // column (along x) and row (along z)

// Where tile k of a side begins.
double TileEdge(const content::FloorParameters& p, std::int64_t k)
{
    // The floor is centred on the origin. Twelve tiles of 1 start at -6, so a tile edge runs
    // through the middle; nine start at -4.5, and tile 4 spans the middle from -0.5 to 0.5.
    // Passing tilesPerSide for k gives the far border.
    return (static_cast<double>(k) - 0.5 * p.tilesPerSide) * p.tileSize;
}

// Whether all of the tile lies where the fade has ended.
bool IsFadedOut(const content::FloorParameters& p, Tile tile)
{
    // Finds, along one axis, how close the tile comes to the middle of the floor.
    const auto nearest = [&p](std::int64_t k)
    {
        const double from = TileEdge(p, k);
        const double to = TileEdge(p, k + 1);
        // A tile that spans 0 has distance 0, although both its edges lie away from it. Of nine
        // tiles of 1, tile 4 gives 0 and tile 6, from 1.5 to 2.5, gives 1.5.
        return from < 0.0 && to > 0.0 ? 0.0 : std::min(std::abs(from), std::abs(to));
    };
    // Measures to the tile's nearest point, so the rest of it lies at least as far out. With nine
    // tiles of 1 and a fade ending at 2.5, tile (7, 4) has faded out at exactly 2.5, while tile
    // (6, 6) at about 2.12 has not.
    return std::hypot(nearest(tile.first), nearest(tile.second)) >= p.fadeEnd;
}

// The tiles that a triangle covers some of.
std::vector<Tile> TilesUnder(const content::FloorParameters& p, const MeshData& mesh, const Triangle& t)
{
    // The inverse of TileEdge. With nine tiles of 1 the coordinate 0.2 becomes 4.7 and so falls in
    // tile 4.
    const auto tileIndex = [&p](double coordinate)
    { return static_cast<std::int64_t>(std::floor(coordinate / p.tileSize + 0.5 * p.tilesPerSide)); };
    double lowX = 1e9;
    double highX = -1e9;
    double lowZ = 1e9;
    double highZ = -1e9;
    for (std::size_t corner = 0; corner < 3; ++corner)
    {
        const Vector3d point = Corner(mesh, t, corner);
        lowX = std::min(lowX, point.x);
        highX = std::max(highX, point.x);
        lowZ = std::min(lowZ, point.z);
        highZ = std::max(highZ, point.z);
    }
    // A triangle's edges on tile edges belong to the tiles inside it only.
    const double inwards = 1e-6 * p.tileSize;
    std::vector<Tile> tiles;
    // The range comes from the triangle's bounding box, drawn in a little at both ends. With
    // twelve tiles of 1, a triangle from x = 0 to x = 1 gives column 6 at both ends; without the
    // inset its far edge would add column 7.
    for (std::int64_t column = tileIndex(lowX + inwards); column <= tileIndex(highX - inwards); ++column)
    {
        for (std::int64_t row = tileIndex(lowZ + inwards); row <= tileIndex(highZ - inwards); ++row)
        {
            tiles.push_back({column, row});
        }
    }
    return tiles;
}

// Colours are compared as bytes, the precision the mesh stores, so the tests need no tolerance for
// them.
std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> Bytes(content::ColourRgb c)
{
    return std::make_tuple(content::ColourByte(c.r), content::ColourByte(c.g), content::ColourByte(c.b));
}

std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> ColourOf(const Vertex& v)
{
    return std::make_tuple(v.r, v.g, v.b);
}

// What the merged tiles show: the mean of the two greys at the faded brightness.
std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> MergedColour(const content::FloorParameters& p)
{
    // Joins the half of the mean with the brightness. Greys of 0.2 and 0.6 at a brightness of 0.5
    // give 0.25 * 0.8 = 0.2.
    const double share = 0.5 * p.fadedBrightness;
    return Bytes({share * (p.firstColour.r + p.secondColour.r), share * (p.firstColour.g + p.secondColour.g),
                  share * (p.firstColour.b + p.secondColour.b)});
}

using NamedFloor = NamedShape<content::FloorParameters>;

// Builds one floor per test. Unlike the other shapes, a floor is made without a light.
class FloorShapes : public ::testing::TestWithParam<NamedFloor>
{
protected:
    void SetUp() override
    {
        Failure failure;
        ASSERT_TRUE(content::MakeFloor(Shape(), mesh, failure)) << failure.message;
    }

    static const content::FloorParameters& Shape() { return GetParam().parameters; }

    MeshData mesh;
};

TEST_P(FloorShapes, LiesFlatAndFacesUp)
{
    int notUp = 0;
    for (const Triangle& t : Triangles(mesh))
    {
        const Vector3d normal = FrontNormal(mesh, t);
        // Comparing with exactly zero is sound here: where the corners share one height, both
        // edges have no y part, and each product in the normal's x and z contains such a factor.
        if (!(normal.y > 0.0 && normal.x == 0.0 && normal.z == 0.0))
        {
            ++notUp;
        }
    }
    EXPECT_EQ(notUp, 0);
    EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.y == 0.0f; }));
}

// Total area, extent and edges are tested together, because a gap and an overlap of equal size
// would cancel out in the area alone.
TEST_P(FloorShapes, CoversItsSquareExactly)
{
    double area = 0.0;
    float extent = 0.0f;
    for (const Triangle& t : Triangles(mesh))
    {
        area += 0.5 * content::Length(FrontNormal(mesh, t));
    }
    for (const Vertex& v : mesh.vertices)
    {
        extent = std::max({extent, std::abs(v.x), std::abs(v.z)});
    }
    const double side = Shape().tilesPerSide * Shape().tileSize;
    // The tolerance grows with the square's area, so it is equally strict for small and large
    // floors.
    EXPECT_NEAR(area, side * side, 1e-9 * side * side);
    EXPECT_FLOAT_EQ(extent, static_cast<float>(side / 2));

    // Inside the square every edge, taken by the positions of its ends, is walked once each way:
    // a vertex in the middle of a neighbour's edge (a T-junction, where rasterised edges can
    // leave pixel-sized cracks) fails it. Edges on the square's border are walked once.
    using Point = std::pair<float, float>;
    // Keyed by x and z alone, since LiesFlatAndFacesUp checks the height. Positions are used
    // because neighbouring tiles can have vertices of their own at the same corner, in different
    // colours.
    std::map<std::pair<Point, Point>, int> directedEdges;
    for (const Triangle& t : Triangles(mesh))
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            const Vertex& from = mesh.vertices[t[corner]];
            const Vertex& to = mesh.vertices[t[(corner + 1) % 3]];
            ++directedEdges[{{from.x, from.z}, {to.x, to.z}}];
        }
    }
    // Taken from the vertices, so that the comparisons below can ask for exact equality.
    const float border = extent;
    const auto onBorder = [border](Point a, Point b)
    {
        // Both ends must lie on the same side of the square. On a single tile the diagonal from
        // (-1, -1) to (1, 1) has both ends on the border, yet it is an inner edge and has to be
        // walked both ways.
        return (a.first == b.first && std::abs(a.first) == border) ||
               (a.second == b.second && std::abs(a.second) == border);
    };
    int faults = 0;
    for (const auto& [edge, count] : directedEdges)
    {
        const auto reverse = directedEdges.find({edge.second, edge.first});
        const int reverseCount = reverse == directedEdges.end() ? 0 : reverse->second;
        // A border edge must have no reverse and an inner edge exactly one.
        if (count != 1 || reverseCount != (onBorder(edge.first, edge.second) ? 0 : 1))
        {
            ++faults;
        }
    }
    EXPECT_EQ(faults, 0) << "of " << directedEdges.size() << " directed edges";
}

// Sorts the triangles by the tiles beneath them. Those within one tile that has not faded out are
// left alone; those over several tiles must have faded tiles only, and where merging is on, the
// remaining ones must show the merged colour, even if they cover a single tile.
TEST_P(FloorShapes, MergesOnlyFadedTiles)
{
    const content::FloorParameters& p = Shape();
    int spanningUnfaded = 0;
    int wrongMergedColour = 0;
    int merged = 0;
    for (const Triangle& t : Triangles(mesh))
    {
        const std::vector<Tile> tiles = TilesUnder(p, mesh, t);
        if (tiles.size() == 1 && !IsFadedOut(p, tiles.front()))
        {
            continue; // part of a tile of its own
        }
        if (tiles.size() > 1)
        {
            ++merged;
            spanningUnfaded +=
                std::any_of(tiles.begin(), tiles.end(), [&p](Tile tile) { return !IsFadedOut(p, tile); }) ? 1 : 0;
        }
        // The condition on mergeFadedTiles skips the colour check on an unmerged floor, where
        // faded tiles may keep their separate colours.
        for (std::size_t corner = 0; corner < 3 && p.mergeFadedTiles; ++corner)
        {
            wrongMergedColour += ColourOf(mesh.vertices[t[corner]]) != MergedColour(p) ? 1 : 0;
        }
    }
    EXPECT_EQ(spanningUnfaded, 0);
    EXPECT_EQ(wrongMergedColour, 0);
    if (!p.mergeFadedTiles)
    {
        // With merging off no triangle may reach beyond its own tile.
        EXPECT_EQ(merged, 0);
    }
}

TEST_P(FloorShapes, IsOpaque)
{
    EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.a == 255; }));
}

// The cases cover both an edge and a tile at the middle (12 and 9 tiles), a fade that ends inside
// the floor, and the same floor without merging. In the last case the fade ends at -1, which every
// distance exceeds, so even the middle tile counts as faded out.
INSTANTIATE_TEST_SUITE_P(Shapes, FloorShapes,
                         ::testing::Values(NamedFloor{"Content", content::FloorContent()},
                                           NamedFloor{"ContentUnmerged", Unmerged(content::FloorContent())},
                                           NamedFloor{"OneTile", Floor(1, 2.0)},
                                           NamedFloor{"SmallTiles", Floor(3, 0.5)},
                                           NamedFloor{"LargeTiles", Floor(7, 3.0)},
                                           NamedFloor{"FadeWithinTheFloor", FadingFloor(12, 1.0, 4.0)},
                                           NamedFloor{"FadeNearTheMiddle", FadingFloor(9, 0.5, 2.5)},
                                           NamedFloor{"FadeNearTheMiddleUnmerged", Unmerged(FadingFloor(9, 0.5, 2.5))},
                                           NamedFloor{"FadedEverywhere", FadingFloor(5, -2.0, -1.0)}),
                         ShapeName());

TEST(Floor, UnmergedHasTwoTrianglesPerTile)
{
    for (const content::FloorParameters& p : {Unmerged(content::FloorContent()), Unmerged(FadingFloor(9, 0.5, 2.5))})
    {
        MeshData floor;
        Failure failure;
        ASSERT_TRUE(content::MakeFloor(p, floor, failure)) << failure.message;
        const std::size_t tiles = std::size_t{p.tilesPerSide} * p.tilesPerSide;
        // Tiles do not share vertices, as one vertex can carry just one colour. Nine tiles per
        // side make 81 tiles, 324 vertices and 162 triangles.
        EXPECT_EQ(floor.vertices.size(), 4 * tiles);
        EXPECT_EQ(floor.TriangleCount(), 2 * tiles);
    }
}

TEST(Floor, MergingTakesFewerTriangles)
{
    // Every tile lies beyond this fade's end: each row becomes one quad.
    MeshData whollyFaded;
    Failure failure;
    ASSERT_TRUE(content::MakeFloor(FadingFloor(5, -2.0, -1.0), whollyFaded, failure)) << failure.message;
    // Five rows of one quad each make 10 triangles, where separate tiles would take 50.
    EXPECT_EQ(whollyFaded.TriangleCount(), 2u * 5u);

    const content::FloorParameters p = content::FloorContent();
    const MeshData floor = MakeContentFloor();
    std::size_t fadedOut = 0;
    for (std::int64_t column = 0; column < p.tilesPerSide; ++column)
    {
        for (std::int64_t row = 0; row < p.tilesPerSide; ++row)
        {
            fadedOut += IsFadedOut(p, {column, row}) ? 1 : 0;
        }
    }
    const std::size_t tiles = std::size_t{p.tilesPerSide} * p.tilesPerSide;
    EXPECT_GT(fadedOut, 0u);
    // Separate tiles would take two triangles each, so merging has to save more than one triangle
    // per faded tile, over half of what those tiles would cost.
    EXPECT_LT(floor.TriangleCount(), 2 * tiles - fadedOut);
}

TEST(Floor, TilesNearTheMiddleAlternate)
{
    const content::FloorParameters p = content::FloorContent();
    const MeshData floor = MakeContentFloor();

    std::set<Tile> unfaded;
    int wrong = 0;
    for (const Triangle& t : Triangles(floor))
    {
        // Looks at the corners alone: a triangle whose corners lie within a circle lies within it
        // entirely. Inside fadeStart the full colours are expected, which allows an exact
        // comparison.
        const bool nearMiddle = std::all_of(t.begin(), t.end(),
                                            [&](std::uint32_t i)
                                            {
                                                const Vertex& v = floor.vertices[i];
                                                return std::hypot(v.x, v.z) <= p.fadeStart;
                                            });
        if (!nearMiddle)
        {
            continue;
        }
        const std::vector<Tile> tiles = TilesUnder(p, floor, t);
        // Fatal, because the lines below take the first tile to stand for the whole triangle.
        ASSERT_EQ(tiles.size(), 1u);
        unfaded.insert(tiles.front());
        // The parity of column plus row decides the colour: tile (0, 0) has the first one, and (0,
        // 1) and (1, 0) have the second.
        const auto expected =
            Bytes((tiles.front().first + tiles.front().second) % 2 == 0 ? p.firstColour : p.secondColour);
        for (const std::uint32_t i : t)
        {
            wrong += ColourOf(floor.vertices[i]) != expected ? 1 : 0;
        }
    }
    // Guards against passing on nothing: more than 8 different tiles must have been looked at.
    EXPECT_GT(unfaded.size(), 8u);
    EXPECT_EQ(wrong, 0);
    // If both colours rounded to the same bytes, the comparison above could not tell the tiles
    // apart.
    EXPECT_NE(Bytes(p.firstColour), Bytes(p.secondColour));
}

// The outermost corner is the darkest: beyond the fade's end, where the tiles are merged.
TEST(Floor, OutermostCornerIsTheMergedGrey)
{
    const content::FloorParameters p = content::FloorContent();
    const MeshData floor = MakeContentFloor();

    // Cast to float so that it can equal the stored coordinate exactly. The same value serves for
    // x and z, as the floor is square.
    const auto corner = static_cast<float>(TileEdge(p, 0));
    const auto outermost = std::find_if(floor.vertices.begin(), floor.vertices.end(),
                                        [corner](const Vertex& v) { return v.x == corner && v.z == corner; });
    // Checked before the iterator is dereferenced below.
    ASSERT_NE(outermost, floor.vertices.end());
    EXPECT_EQ(ColourOf(*outermost), MergedColour(p));
}

// ---- The content as the program places it ----

TEST(Composition, TransparentObjectEnclosesTorus)
{
    const MeshData torus = MakeContentTorus();
    double closest = -1e9;
    for (const Vertex& v : torus.vertices)
    {
        // Distances are negative inside the box, so the largest one belongs to the vertex that
        // comes closest to leaving it. The test asks for at least 0.02 of room.
        closest = std::max(closest, content::RoundedBoxDistance(content::TransparentObjectContent(), Position(v)));
    }
    EXPECT_LT(closest, -0.02);
}

TEST(Composition, FacetsEncloseTheTorus)
{
    // The facets cut inside the rounded surface between their corners: the torus must lie
    // behind every one of their planes, not only inside the surface that the corners lie on.
    const MeshData torus = MakeContentTorus();
    const MeshData box = MakeContentTransparentObject();
    double closest = -1e9;
    for (const Triangle& t : Triangles(box))
    {
        // Normalised so that the product below is a distance in scene units instead of one scaled
        // by the triangle's area.
        const Vector3d normal = content::Normalised(FrontNormal(box, t));
        const Vector3d onPlane = Corner(box, t, 0);
        for (const Vertex& v : torus.vertices)
        {
            // Negative behind the facet, on the box's inner side. Any corner will do as the point
            // on the plane, since all three lie on it.
            closest = std::max(closest, content::Dot(normal, Position(v) - onPlane));
        }
    }
    EXPECT_LT(closest, -0.02);
}

TEST(Composition, ObjectsStayAboveTheFloor)
{
    for (const MeshData& mesh : {MakeContentTorus(), MakeContentTransparentObject()})
    {
        const auto lowest = std::min_element(mesh.vertices.begin(), mesh.vertices.end(),
                                             [](const Vertex& a, const Vertex& b) { return a.y < b.y; });
        ASSERT_NE(lowest, mesh.vertices.end());
        // The floor's own mesh lies at y = 0, so the objects are held against the height it has in
        // the scene, not against its vertices.
        EXPECT_GT(lowest->y, content::kFloorHeightInScene);
    }
}

TEST(Composition, TransparentObjectIsTranslucent)
{
    const MeshData box = MakeContentTransparentObject();
    ASSERT_FALSE(box.vertices.empty());
    // One vertex is enough, since HasTheGivenAlpha checks that the content's box has the same
    // alpha throughout. The limits go through ColourByte too, so an alpha of exactly 0.3 or 0.4
    // passes.
    EXPECT_GE(box.vertices.front().a, content::ColourByte(0.3));
    EXPECT_LE(box.vertices.front().a, content::ColourByte(0.4));
}

TEST(Composition, TorusShowsEveryHue)
{
    const MeshData torus = MakeContentTorus();
    // Ranks the vertices by how far red outweighs green and blue together. The bytes are promoted
    // to int before the subtraction, so the score can go below zero without wrapping round.
    const auto reddest =
        std::max_element(torus.vertices.begin(), torus.vertices.end(),
                         [](const Vertex& a, const Vertex& b) { return a.r - a.g - a.b < b.r - b.g - b.b; });
    const auto bluest =
        std::max_element(torus.vertices.begin(), torus.vertices.end(),
                         [](const Vertex& a, const Vertex& b) { return a.b - a.r - a.g < b.b - b.r - b.g; });
    // The strongest red must be more than twice either other channel: 200 against 60 and 50
    // passes, 200 against 100 does not.
    EXPECT_GT(reddest->r, 2 * std::max(reddest->g, reddest->b));
    EXPECT_GT(bluest->b, 2 * std::max(bluest->r, bluest->g));
}

// ---- Parameters that make no sense ----

TEST(ShapeParameters, AreRejectedWithAReason)
{
    // Shared by all the calls below, so that the last line can show that none of the refused ones
    // left vertices in it.
    MeshData mesh;
    Failure failure;
    content::BakedLight light = content::TorusLight();

    // A tube of 0.35 in a ring of 0.3 would reach across the axis.
    EXPECT_FALSE(content::MakeTorus(Torus(64, 32, 0, 0.3, 0.35), light, mesh, failure));
    EXPECT_EQ(failure.message, "the torus needs 0 < tubeRadius < ringRadius, so that its tube does not cross the axis");
    EXPECT_EQ(failure.code, ExitCode::Internal);
    EXPECT_FALSE(content::MakeTorus(Torus(2, 32, 0, 1.0, 0.35), light, mesh, failure));
    EXPECT_EQ(failure.message,
              "the torus needs at least 3 ring and 3 tube segments, at most 8 halvings, and at most 2^24 "
              "points on its finest grid");
    // 65536 squared is 2^32, far beyond the limit, and would wrap to 0 if the product were taken
    // in 32 bits.
    EXPECT_FALSE(content::MakeTorus(Torus(65536, 65536, 0, 1.0, 0.35), light, mesh, failure));
    EXPECT_EQ(failure.message,
              "the torus needs at least 3 ring and 3 tube segments, at most 8 halvings, and at most 2^24 "
              "points on its finest grid");
    EXPECT_FALSE(content::MakeTorus(Refined(Torus(48, 24, 0, 1.0, 0.35), content::CameraReach(9, 1.0, 1.0)), light,
                                    mesh, failure));
    EXPECT_EQ(failure.message,
              "the torus needs at least 3 ring and 3 tube segments, at most 8 halvings, and at most 2^24 "
              "points on its finest grid");
    // The halvings themselves are allowed here, but the finest grid is not: 512 * 256 is 2^17
    // points, and four halvings in both directions multiply that by 2^8, giving 2^25.
    EXPECT_FALSE(content::MakeTorus(Refined(Torus(512, 256, 0, 1.0, 0.35), content::CameraReach(4, 1.0, 1.0)), light,
                                    mesh, failure));
    EXPECT_EQ(failure.message,
              "the torus needs at least 3 ring and 3 tube segments, at most 8 halvings, and at most 2^24 "
              "points on its finest grid");

    // The floor's and the box's parameters are compiled into the tool: refusing them is its own fault.
    failure = Failure();
    EXPECT_FALSE(content::MakeFloor(Floor(0, 1.0), mesh, failure));
    EXPECT_EQ(failure.message, "the floor needs at least 1 tile per side, and at most 2^24 vertices");
    EXPECT_EQ(failure.code, ExitCode::Internal);
    EXPECT_FALSE(content::MakeFloor(Floor(4, 0.0), mesh, failure));
    EXPECT_EQ(failure.message, "the floor needs tileSize > 0 and fadeStart < fadeEnd");

    // Cleared so that the code checked below must come from this refusal and not from the floor's.
    failure = Failure();
    // The radius equals the half extent along y, which shows that it has to be strictly smaller.
    EXPECT_FALSE(content::MakeRoundedBox(RoundedBox({1.0, 0.5, 1.0}, 0.5, 4, 0.25), light, mesh, failure));
    EXPECT_EQ(failure.message, "the rounded box needs a corner radius above 0 and below each half extent");
    EXPECT_EQ(failure.code, ExitCode::Internal);
    EXPECT_FALSE(content::MakeRoundedBox(RoundedBox({1.0, 1.0, 1.0}, 0.5, 0, 0.25), light, mesh, failure));
    EXPECT_EQ(failure.message, "the rounded box needs 1 to 1024 arc segments, at most 8 halvings, and a flat cell "
                               "size that gives at most 4096 cells per side");
    EXPECT_FALSE(content::MakeRoundedBox(
        Refined(RoundedBox({1.0, 1.0, 1.0}, 0.5, 4, 0.25), content::CameraReach(9, 1.0, 1.0)), light, mesh, failure));
    EXPECT_EQ(failure.message, "the rounded box needs 1 to 1024 arc segments, at most 8 halvings, and a flat cell "
                               "size that gives at most 4096 cells per side");
    failure = Failure();
    // Each setting is within its own limit: 1024 arc segments, and 1000 cells across a flat part 1
    // wide. Together they give about 3048 steps along a side of each of the six faces, some 55
    // million points against a limit of about 16.8 million.
    EXPECT_FALSE(content::MakeRoundedBox(RoundedBox({1.0, 1.0, 1.0}, 0.5, 1024, 0.001), light, mesh, failure));
    EXPECT_EQ(failure.message, "the rounded box would have more than 2^24 vertices");
    EXPECT_EQ(failure.code, ExitCode::Internal);
    EXPECT_TRUE(mesh.vertices.empty());
}
} // namespace
