#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krvmesh
{
// Fails (ExitCode::InvalidInput) when either count is beyond what a .mesh file holds for the
// program (CheckMeshCounts); `what` names the model or file in the message (MeshDataProblemText).
bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure);

// The .mesh bytes of `mesh` (EncodeMeshFile). Fails (ExitCode::InvalidInput) when the program
// would refuse them (CheckMeshData): the counts exceed the format's limits, the index count is not
// a multiple of 3 or an index is not less than the vertex count; `what` names the mesh in the
// message (MeshDataProblemText).
bool EncodeMesh(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes, Failure& failure);

// Encodes `mesh` and writes it to `path` (through a temporary file, see tool_files::ReplaceFile).
bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure);
} // namespace krvmesh
