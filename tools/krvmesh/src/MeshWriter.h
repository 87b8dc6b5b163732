#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
// Fails (ExitCode::InvalidInput) when either count is beyond what a .mesh file holds for the
// program (CheckMeshCounts); `what` names the model or file in the message (MeshDataProblemText).
// It adds krvmesh's exit code to the format's rule, for a model whose counts are known before its
// mesh is made.
bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure);

// Writes `mesh` to `path` with the format's checked writer (EncodeCheckedMeshFile) through the
// tools' writer (tool_files::ReplaceFile), which is what it adds to the format library, with the
// tools' exit codes: ExitCode::InvalidInput when the program would refuse the mesh (the counts exceed the
// format's limits, the index count is not a multiple of 3 or an index is not less than the vertex
// count), ExitCode::InputOutput when the file cannot be written.
bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure);
} // namespace krvmesh
