#include "MeshBuilding.h"
#include "Shapes.h"
#include "Trigonometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace content
{
namespace
{
// The most segments of one flat side, and the most halvings of the arcs' segments; keep the
// sample counts far from any overflow.
constexpr double kMostFlatSegments = 4096.0;
constexpr std::uint32_t kMostHalvings = 8;

double& Component(Vector3d& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

double Component(const Vector3d& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vector3d InnerHalfExtents(const RoundedBoxParameters& p)
{
    const double r = p.cornerRadius;
    return {p.halfExtents.x - r, p.halfExtents.y - r, p.halfExtents.z - r};
}

bool CheckRoundedBoxParameters(const RoundedBoxParameters& p, Failure& failure)
{
    const Vector3d inner = InnerHalfExtents(p);
    if (!(p.cornerRadius > 0.0 && inner.x > 0.0 && inner.y > 0.0 && inner.z > 0.0))
    {
        return Fail(failure, ExitCode::Internal,
                    "the rounded box needs a corner radius above 0 and below each half extent");
    }
    if (p.arcSegments < 1 || p.arcSegments > 1024 || p.refinement.halvings > kMostHalvings || !(p.flatCellSize > 0.0) ||
        !(2.0 * std::max({inner.x, inner.y, inner.z}) / p.flatCellSize <= kMostFlatSegments))
    {
        return Fail(failure, ExitCode::Internal,
                    "the rounded box needs 1 to 1024 arc segments, at most 8 halvings, and a flat cell size that "
                    "gives at most 4096 cells per side");
    }
    return true;
}

// The fine steps of one end of an axis: from the flat part (0) to the edge's middle, where the
// face's grid meets the next face's, an eighth of a turn on.
std::int64_t FineArcSteps(const RoundedBoxParameters& p)
{
    return std::int64_t{p.arcSegments} << p.refinement.halvings;
}

// Where fine step k of an end lies on the outer box, from the flat part's end on: the points
// that it maps to on the rounding are spread evenly in angle.
double ArcSample(const RoundedBoxParameters& p, double halfExtent, std::int64_t k)
{
    const std::int64_t steps = FineArcSteps(p);
    if (k == steps)
    {
        return halfExtent; // exactly, not via tan(45 degrees): faces that meet here share these points
    }
    const SineCosine angle = SineCosineOfTurn(k, 8 * steps);
    return halfExtent - p.cornerRadius + p.cornerRadius * (angle.sine / angle.cosine);
}

// The kept fine steps of the two ends of one axis, each from 0 (the flat part's end) up.
struct AxisEnds
{
    std::vector<std::int64_t> negative;
    std::vector<std::int64_t> positive;
};

// Where the grid lines cross one axis of the box's outer surface, from -halfExtent to
// +halfExtent: the kept steps of the negative end, the flat part evenly in length, the kept
// steps of the positive end. With each interval between two lines, the sagitta of its facets
// on the rounding (0 on the flat part).
struct AxisGrid
{
    std::vector<double> lines;
    std::vector<double> sagittas; // one fewer than lines
};

AxisGrid MakeAxisGrid(const RoundedBoxParameters& p, double halfExtent, const AxisEnds& ends)
{
    const double inner = halfExtent - p.cornerRadius;
    const auto flatSegments = static_cast<std::int64_t>(std::max(1.0, std::ceil(2.0 * inner / p.flatCellSize)));
    const auto sagitta = [&p](std::int64_t from, std::int64_t to)
    { return p.cornerRadius * (1.0 - SineCosineOfTurn(to - from, 16 * FineArcSteps(p)).cosine); };

    AxisGrid grid;
    for (std::size_t k = ends.negative.size() - 1; k > 0; --k)
    {
        grid.lines.push_back(-ArcSample(p, halfExtent, ends.negative[k]));
        grid.sagittas.push_back(sagitta(ends.negative[k - 1], ends.negative[k]));
    }
    for (std::int64_t m = 0; m <= flatSegments; ++m)
    {
        grid.lines.push_back(inner * (static_cast<double>(2 * m - flatSegments) / static_cast<double>(flatSegments)));
        grid.sagittas.push_back(0.0);
    }
    grid.sagittas.pop_back();
    for (std::size_t k = 1; k < ends.positive.size(); ++k)
    {
        grid.lines.push_back(ArcSample(p, halfExtent, ends.positive[k]));
        grid.sagittas.push_back(sagitta(ends.positive[k - 1], ends.positive[k]));
    }
    return grid;
}

// A point of the outer box's surface moved onto the rounded surface, and its normal there.
struct SurfacePoint
{
    Vector3d position;
    Vector3d normal;
};

SurfacePoint OntoRoundedSurface(const RoundedBoxParameters& p, Vector3d boxPoint)
{
    const Vector3d inner = InnerHalfExtents(p);
    Vector3d core = boxPoint;
    for (int axis = 0; axis < 3; ++axis)
    {
        Component(core, axis) =
            std::min(Component(inner, axis), std::max(-Component(inner, axis), Component(core, axis)));
    }
    const Vector3d normal = Normalised(boxPoint - core);
    return {core + p.cornerRadius * normal, normal};
}

struct Face
{
    int normalAxis;
    double side; // +1 or -1
    int firstAxis;
    int secondAxis; // first x second points out of the face
};

constexpr std::array<Face, 6> kFaces{{
    {0, +1.0, 1, 2},
    {0, -1.0, 2, 1},
    {1, +1.0, 2, 0},
    {1, -1.0, 0, 2},
    {2, +1.0, 0, 1},
    {2, -1.0, 1, 0},
}};

// The lit surface where the face's grid lines at `first` and `second` cross.
// Where a face's grid lines cross on the outer box.
Vector3d BoxPoint(const RoundedBoxParameters& p, const Face& face, double first, double second)
{
    Vector3d boxPoint;
    Component(boxPoint, face.normalAxis) = face.side * Component(p.halfExtents, face.normalAxis);
    Component(boxPoint, face.firstAxis) = first;
    Component(boxPoint, face.secondAxis) = second;
    return boxPoint;
}

SurfaceSample FaceSample(const RoundedBoxParameters& p, const BakedLight& light, const Face& face, double first,
                         double second)
{
    const SurfacePoint point = OntoRoundedSurface(p, BoxPoint(p, face, first, second));
    return {point.position, point.normal, Shade(p.colour, point.normal, light)};
}

// Every fine step of both ends of an axis, with the flat part's ends: the lines across which a
// rounded part of another axis is judged.
std::vector<double> FineAxisSamples(const RoundedBoxParameters& p, double halfExtent)
{
    std::vector<double> samples;
    for (std::int64_t k = 0; k <= FineArcSteps(p); ++k)
    {
        samples.push_back(-ArcSample(p, halfExtent, k));
        samples.push_back(ArcSample(p, halfExtent, k));
    }
    return samples;
}

// The kept steps of the end of `axis` on `side`: a segment is halved where it strays along any
// grid line across it, on any of the four faces that it crosses.
std::vector<std::int64_t> KeptArcSteps(const RoundedBoxParameters& p, const BakedLight& light, int axis, double side)
{
    const SurfaceSight sight(p.refinement);
    const double halfExtent = Component(p.halfExtents, axis);
    return KeptSteps(0, FineArcSteps(p), std::int64_t{1} << p.refinement.halvings,
                     [&](std::int64_t from, std::int64_t to)
                     {
                         for (const Face& face : kFaces)
                         {
                             if (face.normalAxis == axis)
                             {
                                 continue;
                             }
                             const bool alongFirst = face.firstAxis == axis;
                             const int across = alongFirst ? face.secondAxis : face.firstAxis;
                             const auto at = [&](std::int64_t k, double line)
                             {
                                 const double value = side * ArcSample(p, halfExtent, k);
                                 return alongFirst ? FaceSample(p, light, face, value, line)
                                                   : FaceSample(p, light, face, line, value);
                             };
                             for (const double line : FineAxisSamples(p, Component(p.halfExtents, across)))
                             {
                                 const SurfaceSample first = at(from, line);
                                 const SurfaceSample last = at(to, line);
                                 for (std::int64_t k = from + 1; k < to; ++k)
                                 {
                                     const double t = static_cast<double>(k - from) / static_cast<double>(to - from);
                                     if (sight.Strays(first, last, t, at(k, line)))
                                     {
                                         return true;
                                     }
                                 }
                             }
                         }
                         return false;
                     });
}

using BoxPointKey = std::tuple<double, double, double>;

BoxPointKey KeyOf(Vector3d boxPoint)
{
    return {boxPoint.x, boxPoint.y, boxPoint.z};
}

// The mean sagitta of the facets around each vertex, as one face sees them: along each of its
// axes, of the intervals before and after the vertex; at the face's border the interval beyond
// lies on the next face, along this face's normal axis. A vertex on the border of two or three
// faces takes the mean of what they see, so that it stays one point.
std::map<BoxPointKey, double> MeanSagittas(const RoundedBoxParameters& p, const std::array<AxisGrid, 3>& grids)
{
    std::map<BoxPointKey, std::pair<double, int>> seen;
    for (const Face& face : kFaces)
    {
        const AxisGrid& normal = grids[static_cast<std::size_t>(face.normalAxis)];
        const double beyond = face.side > 0.0 ? normal.sagittas.back() : normal.sagittas.front();
        // Beside a flat part a vertex stays on the surface, so that the flat part stays flat.
        const auto around = [beyond](const AxisGrid& grid, std::size_t i)
        {
            const double before = i > 0 ? grid.sagittas[i - 1] : beyond;
            const double after = i < grid.sagittas.size() ? grid.sagittas[i] : beyond;
            return before > 0.0 && after > 0.0 ? 0.5 * (before + after) : 0.0;
        };
        const AxisGrid& first = grids[static_cast<std::size_t>(face.firstAxis)];
        const AxisGrid& second = grids[static_cast<std::size_t>(face.secondAxis)];
        for (std::size_t i = 0; i < first.lines.size(); ++i)
        {
            for (std::size_t j = 0; j < second.lines.size(); ++j)
            {
                std::pair<double, int>& sum = seen[KeyOf(BoxPoint(p, face, first.lines[i], second.lines[j]))];
                sum.first += around(first, i) + around(second, j);
                sum.second += 1;
            }
        }
    }
    std::map<BoxPointKey, double> means;
    for (const auto& [key, sum] : seen)
    {
        means[key] = sum.first / sum.second;
    }
    return means;
}

// Each vertex sits outside the surface by half its facets' mean sagitta, as the torus's do, so
// that an outline strays half as far, to either side.
void AddFace(const RoundedBoxParameters& p, const BakedLight& light, const Face& face,
             const std::array<AxisGrid, 3>& grids, const std::map<BoxPointKey, double>& meanSagittas, MeshData& box)
{
    const std::vector<double>& first = grids[static_cast<std::size_t>(face.firstAxis)].lines;
    const std::vector<double>& second = grids[static_cast<std::size_t>(face.secondAxis)].lines;
    const auto base = static_cast<std::uint32_t>(box.vertices.size());
    const auto columns = static_cast<std::uint32_t>(second.size());

    for (const double a : first)
    {
        for (const double b : second)
        {
            const SurfaceSample point = FaceSample(p, light, face, a, b);
            const double outwards = 0.5 * meanSagittas.at(KeyOf(BoxPoint(p, face, a, b)));
            box.vertices.push_back(MakeMeshVertex(point.position + outwards * point.normal, point.colour, p.alpha));
        }
    }

    const auto rows = static_cast<std::uint32_t>(first.size());
    for (std::uint32_t m = 0; m + 1 < rows; ++m)
    {
        for (std::uint32_t n = 0; n + 1 < columns; ++n)
        {
            const std::uint32_t here = base + m * columns + n;
            const std::uint32_t nextFirst = here + columns;
            const std::uint32_t nextSecond = here + 1;
            AddTriangle(box, here, nextFirst, nextSecond);
            AddTriangle(box, nextFirst, nextFirst + 1, nextSecond);
        }
    }
}
} // namespace

bool MakeRoundedBox(const RoundedBoxParameters& p, const BakedLight& light, MeshData& mesh, Failure& failure)
{
    if (!CheckRoundedBoxParameters(p, failure))
    {
        return false;
    }
    std::array<AxisGrid, 3> grids;
    for (int axis = 0; axis < 3; ++axis)
    {
        const AxisEnds ends{KeptArcSteps(p, light, axis, -1.0), KeptArcSteps(p, light, axis, +1.0)};
        grids[static_cast<std::size_t>(axis)] = MakeAxisGrid(p, Component(p.halfExtents, axis), ends);
    }
    std::uint64_t vertexCount = 0;
    for (const Face& face : kFaces)
    {
        vertexCount += std::uint64_t{grids[static_cast<std::size_t>(face.firstAxis)].lines.size()} *
                       grids[static_cast<std::size_t>(face.secondAxis)].lines.size();
    }
    if (vertexCount > kMostVertices)
    {
        return Fail(failure, ExitCode::Internal, "the rounded box would have more than 2^24 vertices");
    }
    // Every face has its own vertices along the box's edges; the ones that meet are computed
    // from the same box point and so sit at exactly the same place.
    const std::map<BoxPointKey, double> meanSagittas = MeanSagittas(p, grids);
    MeshData box;
    for (const Face& face : kFaces)
    {
        AddFace(p, light, face, grids, meanSagittas, box);
    }
    mesh = std::move(box);
    return true;
}

double RoundedBoxDistance(const RoundedBoxParameters& p, Vector3d point)
{
    const Vector3d inner = InnerHalfExtents(p);
    const Vector3d beyond{std::abs(point.x) - inner.x, std::abs(point.y) - inner.y, std::abs(point.z) - inner.z};
    const Vector3d outside{std::max(beyond.x, 0.0), std::max(beyond.y, 0.0), std::max(beyond.z, 0.0)};
    const double inside = std::min(std::max({beyond.x, beyond.y, beyond.z}), 0.0);
    return Length(outside) + inside - p.cornerRadius;
}
} // namespace content
