/*
 * Recentres and rescales a mesh in place, using the box of its finite vertices, used by triangles
 * or not.
 */
#include "MeshFit.h"

#include "MeshBounds.h"

namespace krvmesh
{
bool FitMesh(MeshData& mesh, double size, const std::string& what, Failure& failure)
{
    const MeshBounds bounds = ComputeBounds(mesh);
    const double extent = bounds.LargestExtent();
    // A mesh without finite vertices also stops here, its box being all zero.
    if (!(extent > 0.0))
    {
        return Fail(failure, ExitCode::InvalidInput,
                    "cannot fit " + what + " to a size: all its vertices lie at one point");
    }
    // With x from 2 to 6 as the largest extent and size 1, scale is 0.25 and 6 becomes 0.5.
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
