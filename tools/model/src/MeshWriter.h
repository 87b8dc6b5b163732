#pragma once

#include "Failure.h"
#include "MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krvmesh
{
// The .mesh bytes of `mesh`: uint32 vertexCount, the 16-byte vertices, uint32 triangleCount,
// three uint32 indices per triangle, all little-endian whatever the host's byte order. Fails
// (ExitCode::InvalidInput) when the counts exceed the format's limits, the index count is not a
// multiple of 3 or an index is not less than the vertex count; `what` names the mesh in the message.
bool EncodeMesh(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes, Failure& failure);

// Encodes `mesh` and writes it to `path` (through a temporary file, see WriteWholeFile).
bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure);
} // namespace krvmesh
