#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <string>

namespace krvmesh
{
// Moves the centre of the mesh's bounding box to the origin and scales the mesh uniformly so that
// its largest extent becomes `size` (finite and greater than 0). A uniform positive scale keeps
// the winding. Fails (ExitCode::InvalidInput) when all vertices lie at one point; `what` names the
// model in the message.
bool FitMesh(MeshData& mesh, double size, const std::string& what, Failure& failure);
} // namespace krvmesh
