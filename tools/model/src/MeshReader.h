#pragma once

#include "Failure.h"
#include "MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krvmesh
{
// Takes a .mesh file apart with the checks the program's loader makes: at least 8 bytes, long
// enough for the vertices its count announces and then for the triangles (sums in 64-bit
// arithmetic), and every index less than the vertex count. Bytes after the last index are
// ignored, as the loader ignores them; `ignoredBytes` receives their number. `what` names the
// file in the message of a failure (ExitCode::InvalidInput).
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& what, MeshData& mesh,
                std::uint64_t& ignoredBytes, Failure& failure);

// Reads the file whole and decodes it.
bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure);
} // namespace krvmesh
