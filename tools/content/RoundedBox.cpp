#include "MeshBuilding.h"
#include "Shapes.h"
#include "Trigonometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace content
{
namespace
{
// The most segments of one flat side; keeps the sample counts far from any overflow.
constexpr double kMostFlatSegments = 4096.0;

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

bool CheckRoundedBoxParameters(const RoundedBoxParameters& p, std::string& error)
{
    const Vector3d inner = InnerHalfExtents(p);
    if (!(p.cornerRadius > 0.0 && inner.x > 0.0 && inner.y > 0.0 && inner.z > 0.0))
    {
        error = "the rounded box needs a corner radius above 0 and below each half extent";
        return false;
    }
    if (p.arcSegments < 1 || p.arcSegments > 1024 || !(p.flatCellSize > 0.0) ||
        !(2.0 * std::max({inner.x, inner.y, inner.z}) / p.flatCellSize <= kMostFlatSegments))
    {
        error = "the rounded box needs 1 to 1024 arc segments and a flat cell size that gives at most 4096 cells "
                "per side";
        return false;
    }
    return true;
}

// Where the grid lines cross one axis of the box's outer surface, from -halfExtent to
// +halfExtent. On the rounded parts they are spaced so that the mapped points are spread
// evenly in angle; on the flat part evenly in length. Both halves are exact mirror images.
std::vector<double> AxisSamples(const RoundedBoxParameters& p, double halfExtent)
{
    const double inner = halfExtent - p.cornerRadius;
    const auto flatSegments = static_cast<std::int64_t>(std::max(1.0, std::ceil(2.0 * inner / p.flatCellSize)));
    const std::int64_t arcSegments = p.arcSegments;
    // Each face carries half of a rounded edge: an eighth of a turn.
    const auto arcSample = [&](std::int64_t k)
    {
        if (k == arcSegments)
        {
            return halfExtent; // exactly, not via tan(45 degrees): faces that meet here share these points
        }
        const SineCosine angle = SineCosineOfTurn(k, 8 * arcSegments);
        return inner + p.cornerRadius * (angle.sine / angle.cosine);
    };

    std::vector<double> samples;
    for (std::int64_t k = arcSegments; k > 0; --k)
    {
        samples.push_back(-arcSample(k));
    }
    for (std::int64_t m = 0; m <= flatSegments; ++m)
    {
        samples.push_back(inner * (static_cast<double>(2 * m - flatSegments) / static_cast<double>(flatSegments)));
    }
    for (std::int64_t k = 1; k <= arcSegments; ++k)
    {
        samples.push_back(arcSample(k));
    }
    return samples;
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

void AddFace(const RoundedBoxParameters& p, const BakedLight& light, const Face& face,
             const std::array<std::vector<double>, 3>& samples, MeshData& box)
{
    const std::vector<double>& first = samples[static_cast<std::size_t>(face.firstAxis)];
    const std::vector<double>& second = samples[static_cast<std::size_t>(face.secondAxis)];
    const auto base = static_cast<std::uint32_t>(box.vertices.size());
    const auto columns = static_cast<std::uint32_t>(second.size());

    for (const double a : first)
    {
        for (const double b : second)
        {
            Vector3d boxPoint;
            Component(boxPoint, face.normalAxis) = face.side * Component(p.halfExtents, face.normalAxis);
            Component(boxPoint, face.firstAxis) = a;
            Component(boxPoint, face.secondAxis) = b;
            const SurfacePoint point = OntoRoundedSurface(p, boxPoint);
            box.vertices.push_back(MakeMeshVertex(point.position, Shade(p.colour, point.normal, light), p.alpha));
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

bool MakeRoundedBox(const RoundedBoxParameters& p, const BakedLight& light, MeshData& mesh, std::string& error)
{
    if (!CheckRoundedBoxParameters(p, error))
    {
        return false;
    }
    const std::array<std::vector<double>, 3> samples{AxisSamples(p, p.halfExtents.x), AxisSamples(p, p.halfExtents.y),
                                                     AxisSamples(p, p.halfExtents.z)};
    std::uint64_t vertexCount = 0;
    for (const Face& face : kFaces)
    {
        vertexCount += std::uint64_t{samples[static_cast<std::size_t>(face.firstAxis)].size()} *
                       samples[static_cast<std::size_t>(face.secondAxis)].size();
    }
    if (vertexCount > kMostVertices)
    {
        error = "the rounded box would have more than 2^24 vertices";
        return false;
    }
    // Every face has its own vertices along the box's edges; the ones that meet are computed
    // from the same box point and so sit at exactly the same place.
    MeshData box;
    for (const Face& face : kFaces)
    {
        AddFace(p, light, face, samples, box);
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
