#pragma once

#include "formats/MeshData.h"

#include <cstddef>

namespace krvmesh
{
// An axis-aligned box around the positions that are finite numbers: the one way krvmesh bounds a
// mesh, for inspect's bounds, --fit and the view of --image.
struct MeshBounds
{
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};
    // The positions taken in; the box is all zero, and means nothing, while there are none.
    std::size_t positionCount = 0;

    // Takes the vertex's position in when its three coordinates are finite; false when they are not.
    bool Include(const Vertex& vertex);
    double LargestExtent() const;
};

// The bounds of every vertex whose position is finite, whether a triangle uses it or not.
MeshBounds ComputeBounds(const MeshData& mesh);

// What a mesh draws: its triangles whose three corners are finite, and the bounds of those corners;
// a vertex that no such triangle uses is not in them. Of those triangles, the ones that enclose an
// area can be seen: a triangle whose corners lie on one line or at one point covers no pixel from
// any side.
struct DrawnPart
{
    MeshBounds bounds;
    std::size_t triangleCount = 0;
    std::size_t seenTriangleCount = 0;
};
DrawnPart ComputeDrawnPart(const MeshData& mesh);
} // namespace krvmesh
