#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <string>

namespace krvmesh
{
struct MeshBounds
{
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};

    double LargestExtent() const;
};

// The axis-aligned bounds of all vertices; all zero for a mesh without vertices.
MeshBounds ComputeBounds(const MeshData& mesh);

// What a mesh draws: its triangles whose three corners are finite, and the bounds of those
// corners (all zero when there is none). A vertex that no such triangle uses is not in them.
struct DrawnPart
{
    MeshBounds bounds;
    std::size_t triangleCount = 0;
};
DrawnPart ComputeDrawnPart(const MeshData& mesh);

// Moves the centre of the mesh's bounding box to the origin and scales the mesh uniformly so that
// its largest extent becomes `size` (finite and greater than 0). A uniform positive scale keeps
// the winding. Fails (ExitCode::InvalidInput) when all vertices lie at one point; `what` names the
// model in the message.
bool FitMesh(MeshData& mesh, double size, const std::string& what, Failure& failure);
} // namespace krvmesh
