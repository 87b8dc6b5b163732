#include "MeshBuilding.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content
{
namespace
{
bool CheckFloorParameters(const FloorParameters& p, Failure& failure)
{
    if (p.tilesPerSide < 1 || std::uint64_t{p.tilesPerSide} * p.tilesPerSide * 4 > kMostVertices)
    {
        return Fail(failure, ExitCode::Internal, "the floor needs at least 1 tile per side, and at most 2^24 vertices");
    }
    if (!(p.tileSize > 0.0) || !(p.fadeStart < p.fadeEnd))
    {
        return Fail(failure, ExitCode::Internal, "the floor needs tileSize > 0 and fadeStart < fadeEnd");
    }
    return true;
}

double SmoothStep(double edge0, double edge1, double x)
{
    const double t = std::min(1.0, std::max(0.0, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0 - 2.0 * t);
}

// Tile corner k of a side, from -half to +half. The same k gives the same value in every tile.
double Corner(const FloorParameters& p, std::uint32_t k)
{
    return (static_cast<double>(k) - 0.5 * p.tilesPerSide) * p.tileSize;
}

// How near to 0 the interval between two corners comes.
double NearestToZero(double from, double to)
{
    return from < 0.0 && to > 0.0 ? 0.0 : std::min(std::abs(from), std::abs(to));
}

class FloorBuilder
{
public:
    explicit FloorBuilder(const FloorParameters& parameters) : p(parameters) {}

    // A tile lies where the fade has ended when even its point nearest to the middle does: it
    // has the faded brightness all over, and its two greys are only a few levels apart.
    bool IsMerged(std::uint32_t column, std::uint32_t row) const
    {
        if (!p.mergeFadedTiles)
        {
            return false;
        }
        const double x = NearestToZero(Corner(p, column), Corner(p, column + 1));
        const double z = NearestToZero(Corner(p, row), Corner(p, row + 1));
        return std::sqrt(x * x + z * z) >= p.fadeEnd;
    }

    void AddRow(std::uint32_t row)
    {
        std::uint32_t column = 0;
        while (column < p.tilesPerSide)
        {
            if (!IsMerged(column, row))
            {
                AddTile(column, row);
                ++column;
                continue;
            }
            std::uint32_t end = column + 1;
            while (end < p.tilesPerSide && IsMerged(end, row))
            {
                ++end;
            }
            AddMergedRun(column, end, row);
            column = end;
        }
    }

    MeshData Take() { return std::move(floor); }

private:
    void AddCorner(double x, double z, ColourRgb colour)
    {
        const double distance = std::sqrt(x * x + z * z);
        const double brightness = 1.0 - (1.0 - p.fadedBrightness) * SmoothStep(p.fadeStart, p.fadeEnd, distance);
        floor.vertices.push_back(MakeMeshVertex({x, 0.0, z}, brightness * colour, 1.0));
    }

    // Every tile has its own four corners, so that its colour does not bleed into its
    // neighbours.
    void AddTile(std::uint32_t column, std::uint32_t row)
    {
        const ColourRgb colour = (row + column) % 2 == 0 ? p.firstColour : p.secondColour;
        const double x0 = Corner(p, column);
        const double x1 = Corner(p, column + 1);
        const double z0 = Corner(p, row);
        const double z1 = Corner(p, row + 1);
        const auto first = static_cast<std::uint32_t>(floor.vertices.size());
        AddCorner(x0, z0, colour);
        AddCorner(x0, z1, colour);
        AddCorner(x1, z1, colour);
        AddCorner(x1, z0, colour);
        // Counter-clockwise seen from above: from -z towards +z, then towards +x.
        AddTriangle(floor, first, first + 1, first + 2);
        AddTriangle(floor, first, first + 2, first + 3);
    }

    // The corners k of the line between this row and neighbour (if there is one) where the
    // neighbour's triangles have a vertex, from first to end: a merged run without them would
    // leave T-junctions there, through which the background can show as pixel-sized cracks.
    std::vector<std::uint32_t> EdgeCorners(std::uint32_t first, std::uint32_t end, std::int64_t neighbour) const
    {
        std::vector<std::uint32_t> corners{first};
        if (neighbour >= 0 && neighbour < std::int64_t{p.tilesPerSide})
        {
            const auto row = static_cast<std::uint32_t>(neighbour);
            for (std::uint32_t k = first + 1; k < end; ++k)
            {
                if (!(IsMerged(k - 1, row) && IsMerged(k, row)))
                {
                    corners.push_back(k);
                }
            }
        }
        corners.push_back(end);
        return corners;
    }

    // The tiles from first to end of a row as one strip in the mean of the two greys, zipped
    // between the corners its two edges need.
    void AddMergedRun(std::uint32_t first, std::uint32_t end, std::uint32_t row)
    {
        const ColourRgb mean{0.5 * (p.firstColour.r + p.secondColour.r), 0.5 * (p.firstColour.g + p.secondColour.g),
                             0.5 * (p.firstColour.b + p.secondColour.b)};
        const std::vector<std::uint32_t> near = EdgeCorners(first, end, std::int64_t{row} - 1);
        const std::vector<std::uint32_t> far = EdgeCorners(first, end, std::int64_t{row} + 1);
        const double z0 = Corner(p, row);
        const double z1 = Corner(p, row + 1);
        const auto nearBase = static_cast<std::uint32_t>(floor.vertices.size());
        for (const std::uint32_t k : near)
        {
            AddCorner(Corner(p, k), z0, mean);
        }
        const auto farBase = static_cast<std::uint32_t>(floor.vertices.size());
        for (const std::uint32_t k : far)
        {
            AddCorner(Corner(p, k), z1, mean);
        }

        // Each triangle takes the next corner of the edge whose next corner comes first in x;
        // both orders are counter-clockwise seen from above.
        std::size_t i = 0;
        std::size_t j = 0;
        while (i + 1 < near.size() || j + 1 < far.size())
        {
            const std::uint32_t here = nearBase + static_cast<std::uint32_t>(i);
            const std::uint32_t across = farBase + static_cast<std::uint32_t>(j);
            if (j + 1 == far.size() || (i + 1 < near.size() && near[i + 1] <= far[j + 1]))
            {
                AddTriangle(floor, here, across, here + 1);
                ++i;
            }
            else
            {
                AddTriangle(floor, here, across, across + 1);
                ++j;
            }
        }
    }

    const FloorParameters& p;
    MeshData floor;
};
} // namespace

bool MakeFloor(const FloorParameters& p, MeshData& mesh, Failure& failure)
{
    if (!CheckFloorParameters(p, failure))
    {
        return false;
    }
    FloorBuilder builder(p);
    for (std::uint32_t row = 0; row < p.tilesPerSide; ++row)
    {
        builder.AddRow(row);
    }
    mesh = builder.Take();
    return true;
}
} // namespace content
