/*
 * Grows boxes around vertex positions, skipping those with a NaN or infinite coordinate. Include
 * does the growing for both whole-mesh functions: one feeds it the vertex list, the other the
 * corners of triangles that pass the finiteness test. The two boxes therefore differ when a mesh
 * has stray vertices.
 */
#include "MeshBounds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace krvmesh
{
namespace
{
bool IsFinite(const Vertex& vertex)
{
    return std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z);
}

// The edges' cross product in double precision, where the file's floats neither overflow nor
// vanish: it is zero only for corners on one line, or so nearly on it that no pixel tells.
bool EnclosesAnArea(const Vertex& a, const Vertex& b, const Vertex& c)
{
    // Each coordinate is widened before the subtraction: 3e38 - (-3e38) would already be infinite
    // in float.
    const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    return u[1] * v[2] - u[2] * v[1] != 0.0 || u[2] * v[0] - u[0] * v[2] != 0.0 || u[0] * v[1] - u[1] * v[0] != 0.0;
}
} // namespace

bool MeshBounds::Include(const Vertex& vertex)
{
    if (!IsFinite(vertex))
    {
        return false;
    }
    const double p[3] = {vertex.x, vertex.y, vertex.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // The first position replaces the zeros the box starts with; otherwise a mesh spanning x =
        // 5 to 7 would get a minimum of 0.
        min[axis] = positionCount == 0 ? p[axis] : std::min(min[axis], p[axis]);
        max[axis] = positionCount == 0 ? p[axis] : std::max(max[axis], p[axis]);
    }
    ++positionCount;
    return true;
}

double MeshBounds::LargestExtent() const
{
    return std::max({max[0] - min[0], max[1] - min[1], max[2] - min[2]});
}

MeshBounds ComputeBounds(const MeshData& mesh)
{
    MeshBounds bounds;
    for (const Vertex& vertex : mesh.vertices)
    {
        bounds.Include(vertex);
    }
    return bounds;
}

DrawnPart ComputeDrawnPart(const MeshData& mesh)
{
    DrawnPart drawn;
    for (std::size_t triangle = 0; triangle < mesh.TriangleCount(); ++triangle)
    {
        const std::array<const Vertex*, 3> corners = {&mesh.vertices[mesh.indices[3 * triangle]],
                                                      &mesh.vertices[mesh.indices[3 * triangle + 1]],
                                                      &mesh.vertices[mesh.indices[3 * triangle + 2]]};
        // All three corners are tested before one is included, so a triangle with a single NaN
        // corner adds nothing to the box.
        if (!std::all_of(corners.begin(), corners.end(), [](const Vertex* corner) { return IsFinite(*corner); }))
        {
            continue;
        }
        for (const Vertex* corner : corners)
        {
            // A vertex shared by several triangles is included once for each, so positionCount
            // here counts corners, not distinct vertices.
            drawn.bounds.Include(*corner);
        }
        ++drawn.triangleCount;
        if (EnclosesAnArea(*corners[0], *corners[1], *corners[2]))
        {
            ++drawn.seenTriangleCount;
        }
    }
    return drawn;
}
} // namespace krvmesh
