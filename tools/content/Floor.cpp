#include "MeshBuilding.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace content
{
namespace
{
bool CheckFloorParameters(const FloorParameters& p, std::string& error)
{
    if (p.tilesPerSide < 1 || std::uint64_t{p.tilesPerSide} * p.tilesPerSide * 4 > kMostVertices)
    {
        error = "the floor needs at least 1 tile per side, and at most 2^24 vertices";
        return false;
    }
    if (!(p.tileSize > 0.0) || !(p.fadeStart < p.fadeEnd))
    {
        error = "the floor needs tileSize > 0 and fadeStart < fadeEnd";
        return false;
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
} // namespace

bool MakeFloor(const FloorParameters& p, MeshData& mesh, std::string& error)
{
    if (!CheckFloorParameters(p, error))
    {
        return false;
    }
    MeshData floor;
    const std::size_t tileCount = std::size_t{p.tilesPerSide} * p.tilesPerSide;
    floor.vertices.reserve(4 * tileCount);
    floor.indices.reserve(6 * tileCount);

    const auto addCorner = [&p, &floor](double x, double z, ColourRgb colour)
    {
        const double distance = std::sqrt(x * x + z * z);
        const double brightness = 1.0 - (1.0 - p.fadedBrightness) * SmoothStep(p.fadeStart, p.fadeEnd, distance);
        floor.vertices.push_back(MakeMeshVertex({x, 0.0, z}, brightness * colour, 1.0));
    };

    // Every tile has its own four corners, so that its colour does not bleed into its
    // neighbours.
    for (std::uint32_t row = 0; row < p.tilesPerSide; ++row)
    {
        for (std::uint32_t column = 0; column < p.tilesPerSide; ++column)
        {
            const ColourRgb colour = (row + column) % 2 == 0 ? p.firstColour : p.secondColour;
            const double x0 = Corner(p, column);
            const double x1 = Corner(p, column + 1);
            const double z0 = Corner(p, row);
            const double z1 = Corner(p, row + 1);
            const auto first = static_cast<std::uint32_t>(floor.vertices.size());
            addCorner(x0, z0, colour);
            addCorner(x0, z1, colour);
            addCorner(x1, z1, colour);
            addCorner(x1, z0, colour);
            // Counter-clockwise seen from above: from -z towards +z, then towards +x.
            AddTriangle(floor, first, first + 1, first + 2);
            AddTriangle(floor, first, first + 2, first + 3);
        }
    }
    mesh = std::move(floor);
    return true;
}
} // namespace content
