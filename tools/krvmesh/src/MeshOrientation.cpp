#include "MeshOrientation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace krvmesh
{
namespace
{
constexpr std::uint32_t kNone = ~std::uint32_t{0};

// A closed part whose volume is this small against the sum of its triangles' contributions
// encloses nothing (a double-sided sheet, say): its outward side is not defined.
constexpr double kLeastRelativeVolume = 1e-6;

bool PositionLess(const Vertex& p, const Vertex& q)
{
    if (p.x != q.x)
    {
        return p.x < q.x;
    }
    if (p.y != q.y)
    {
        return p.y < q.y;
    }
    return p.z < q.z;
}

// One number per vertex, equal for vertices at the same position.
std::vector<std::uint32_t> PositionIds(const MeshData& mesh)
{
    std::vector<std::uint32_t> order(mesh.vertices.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return PositionLess(mesh.vertices[a], mesh.vertices[b]); });
    std::vector<std::uint32_t> ids(mesh.vertices.size());
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        if (i > 0 && PositionLess(mesh.vertices[order[i - 1]], mesh.vertices[order[i]]))
        {
            ++id;
        }
        ids[order[i]] = id;
    }
    return ids;
}

// One edge of one triangle: its two positions in ascending order, and whether the triangle's
// corners run from `low` to `high` along it. `slot` is 3 x triangle + the edge's number in it.
struct EdgeUse
{
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t slot;
    bool forward;
};

// Which triangle lies across each edge slot (kNone where the edge is not shared by exactly two
// triangles), and whether the two run along it in the same direction, which a consistent
// winding never does.
struct Adjacency
{
    std::vector<std::uint32_t> neighbour;
    std::vector<bool> sameDirection;
    std::vector<bool> onOpenEdge; // per triangle: one of its edges is not shared by exactly two
    std::vector<bool> degenerate; // per triangle: two corners at one position
};

Adjacency FindAdjacency(const MeshData& mesh)
{
    const std::vector<std::uint32_t> ids = PositionIds(mesh);
    const std::size_t triangleCount = mesh.TriangleCount();
    Adjacency adjacency;
    adjacency.neighbour.assign(3 * triangleCount, kNone);
    adjacency.sameDirection.assign(3 * triangleCount, false);
    adjacency.onOpenEdge.assign(triangleCount, false);
    adjacency.degenerate.assign(triangleCount, false);

    std::vector<EdgeUse> edges;
    edges.reserve(3 * triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t)
    {
        const std::uint32_t corner[3] = {ids[mesh.indices[3 * t]], ids[mesh.indices[3 * t + 1]],
                                         ids[mesh.indices[3 * t + 2]]};
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[2] == corner[0])
        {
            adjacency.degenerate[t] = true;
            continue;
        }
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const std::uint32_t from = corner[k];
            const std::uint32_t to = corner[(k + 1) % 3];
            edges.push_back({std::min(from, to), std::max(from, to), static_cast<std::uint32_t>(3 * t + k), from < to});
        }
    }
    std::sort(edges.begin(), edges.end(),
              [](const EdgeUse& a, const EdgeUse& b) { return a.low != b.low ? a.low < b.low : a.high < b.high; });

    for (std::size_t first = 0; first < edges.size();)
    {
        std::size_t end = first + 1;
        while (end < edges.size() && edges[end].low == edges[first].low && edges[end].high == edges[first].high)
        {
            ++end;
        }
        if (end - first == 2)
        {
            const EdgeUse& a = edges[first];
            const EdgeUse& b = edges[first + 1];
            adjacency.neighbour[a.slot] = b.slot / 3;
            adjacency.neighbour[b.slot] = a.slot / 3;
            adjacency.sameDirection[a.slot] = adjacency.sameDirection[b.slot] = a.forward == b.forward;
        }
        else
        {
            for (std::size_t e = first; e < end; ++e)
            {
                adjacency.onOpenEdge[edges[e].slot / 3] = true;
            }
        }
        first = end;
    }
    return adjacency;
}

double Determinant(const Vertex& origin, const Vertex& p0, const Vertex& p1, const Vertex& p2)
{
    const double ax = double(p0.x) - origin.x, ay = double(p0.y) - origin.y, az = double(p0.z) - origin.z;
    const double bx = double(p1.x) - origin.x, by = double(p1.y) - origin.y, bz = double(p1.z) - origin.z;
    const double cx = double(p2.x) - origin.x, cy = double(p2.y) - origin.y, cz = double(p2.z) - origin.z;
    return ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
}

// One part, found from `seed` through shared edges: its triangles, and for each whether it must
// be turned round to run the same way as the seed.
struct Part
{
    std::vector<std::uint32_t> triangles;
    bool closed = true;
};

Part CollectPart(const Adjacency& adjacency, std::uint32_t seed, std::vector<std::uint32_t>& partOf,
                 std::vector<bool>& againstSeed, std::uint32_t partNumber)
{
    Part part;
    part.triangles.push_back(seed);
    partOf[seed] = partNumber;
    againstSeed[seed] = false;
    for (std::size_t next = 0; next < part.triangles.size(); ++next)
    {
        const std::uint32_t t = part.triangles[next];
        part.closed = part.closed && !adjacency.onOpenEdge[t];
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const std::uint32_t slot = 3 * t + k;
            const std::uint32_t other = adjacency.neighbour[slot];
            if (other == kNone)
            {
                continue;
            }
            const bool expected = againstSeed[t] != adjacency.sameDirection[slot];
            if (partOf[other] == kNone)
            {
                partOf[other] = partNumber;
                againstSeed[other] = expected;
                part.triangles.push_back(other);
            }
            else if (againstSeed[other] != expected)
            {
                part.closed = false; // cannot be wound consistently
            }
        }
    }
    return part;
}

// +1 or -1: the sign of the volume that a part encloses when wound like its seed; 0 when it
// encloses none.
int VolumeSign(const MeshData& mesh, const Part& part, const std::vector<bool>& againstSeed)
{
    const Vertex& origin = mesh.vertices[mesh.indices[3 * std::size_t(part.triangles[0])]];
    double volume = 0.0;
    double magnitude = 0.0;
    for (const std::uint32_t t : part.triangles)
    {
        const std::size_t i = 3 * std::size_t(t);
        const double contribution = Determinant(origin, mesh.vertices[mesh.indices[i]],
                                                mesh.vertices[mesh.indices[i + 1]], mesh.vertices[mesh.indices[i + 2]]);
        volume += againstSeed[t] ? -contribution : contribution;
        magnitude += std::abs(contribution);
    }
    if (!std::isfinite(volume) || !(std::abs(volume) > kLeastRelativeVolume * magnitude))
    {
        return 0;
    }
    return volume > 0.0 ? 1 : -1;
}

void TurnRound(MeshData& mesh, std::uint32_t triangle)
{
    std::swap(mesh.indices[3 * std::size_t(triangle) + 1], mesh.indices[3 * std::size_t(triangle) + 2]);
}
} // namespace

void OrientTriangles(MeshData& mesh, const std::vector<bool>& facesAwayFromNormals, OrientationReport& report)
{
    report = OrientationReport();
    const Adjacency adjacency = FindAdjacency(mesh);
    const std::size_t triangleCount = mesh.TriangleCount();
    std::vector<std::uint32_t> partOf(triangleCount, kNone);
    std::vector<bool> againstSeed(triangleCount, false);
    std::uint32_t partCount = 0;
    for (std::uint32_t seed = 0; seed < triangleCount; ++seed)
    {
        if (adjacency.degenerate[seed] || partOf[seed] != kNone)
        {
            continue;
        }
        const Part part = CollectPart(adjacency, seed, partOf, againstSeed, partCount++);
        const int sign = part.closed ? VolumeSign(mesh, part, againstSeed) : 0;
        if (sign != 0)
        {
            ++report.closedParts;
            for (const std::uint32_t t : part.triangles)
            {
                if (againstSeed[t] != (sign < 0))
                {
                    TurnRound(mesh, t);
                    ++report.turnedOutward;
                }
            }
            continue;
        }
        ++report.openParts;
        for (const std::uint32_t t : part.triangles)
        {
            if (facesAwayFromNormals[t])
            {
                TurnRound(mesh, t);
                ++report.turnedToNormals;
            }
        }
    }
}
} // namespace krvmesh
