/*
 * Measures the axis-aligned box around a mesh and uses it to centre and scale the mesh.
 * ComputeBounds takes in every vertex, while ComputeDrawnPart takes in just the corners of
 * triangles that are finite throughout. FitMesh works from the first, so vertices that no triangle
 * uses count towards the size too.
 */
#include "MeshFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace krvmesh
{
double MeshBounds::LargestExtent() const
{
    return std::max({max[0] - min[0], max[1] - min[1], max[2] - min[2]});
}

MeshBounds ComputeBounds(const MeshData& mesh)
{
    MeshBounds bounds;
    bool first = true;
    for (const Vertex& vertex : mesh.vertices)
    {
        const double p[3] = {vertex.x, vertex.y, vertex.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // The first vertex replaces the zeros that the bounds start with. Without that the
            // origin would count as a point: x values from 2 to 5 would give 0 to 5.
            bounds.min[axis] = first ? p[axis] : std::min(bounds.min[axis], p[axis]);
            bounds.max[axis] = first ? p[axis] : std::max(bounds.max[axis], p[axis]);
        }
        first = false;
    }
    return bounds;
}

DrawnPart ComputeDrawnPart(const MeshData& mesh)
{
    DrawnPart drawn;
    for (std::size_t triangle = 0; triangle < mesh.TriangleCount(); ++triangle)
    {
        std::array<const Vertex*, 3> corners{};
        for (std::size_t i = 0; i < 3; ++i)
        {
            corners[i] = &mesh.vertices[mesh.indices[3 * triangle + i]];
        }
        if (!std::all_of(corners.begin(), corners.end(),
                         [](const Vertex* corner)
                         { return std::isfinite(corner->x) && std::isfinite(corner->y) && std::isfinite(corner->z); }))
        {
            // One bad corner drops the whole triangle, so its finite corners do not widen the
            // bounds either.
            continue;
        }
        for (std::size_t i = 0; i < 3; ++i)
        {
            const double p[3] = {corners[i]->x, corners[i]->y, corners[i]->z};
            // The count goes up only after a triangle's third corner, so it is still 0 for all of
            // the first accepted triangle; `i == 0` narrows that to its first corner.
            const bool first = drawn.triangleCount == 0 && i == 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                drawn.bounds.min[axis] = first ? p[axis] : std::min(drawn.bounds.min[axis], p[axis]);
                drawn.bounds.max[axis] = first ? p[axis] : std::max(drawn.bounds.max[axis], p[axis]);
            }
        }
        ++drawn.triangleCount;
    }
    return drawn;
}

bool FitMesh(MeshData& mesh, double size, const std::string& what, Failure& failure)
{
    const MeshBounds bounds = ComputeBounds(mesh);
    const double extent = bounds.LargestExtent();
    // Negated so that a NaN extent fails as well. A mesh without vertices has zero bounds and ends
    // here too, before the division.
    if (!(extent > 0.0))
    {
        return Fail(failure, ExitCode::InvalidInput,
                    "cannot fit " + what + " to a size: all its vertices lie at one point");
    }
    // For x from 2 to 6 as the largest extent and a size of 2, the scale is 0.5 and the centre 4,
    // so x ends up from -1 to 1.
    const double scale = size / extent;
    double centre[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        centre[axis] = (bounds.min[axis] + bounds.max[axis]) / 2.0;
    }
    for (Vertex& vertex : mesh.vertices)
    {
        vertex.x = static_cast<float>((vertex.x - centre[0]) * scale);
        vertex.y = static_cast<float>((vertex.y - centre[1]) * scale);
        vertex.z = static_cast<float>((vertex.z - centre[2]) * scale);
    }
    return true;
}
} // namespace krvmesh
