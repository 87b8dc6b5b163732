#pragma once

#include "formats/MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{
// The mesh's .mesh bytes (EncodeMeshFile). Refuses a mesh that the program would reject
// (CheckMeshData): an index that is not less than the number of vertices, more vertices or
// triangles than the program's buffers hold, or indices that are not whole triangles; error then
// words the rule as every tool does (MeshDataProblemText), with "the mesh" for its subject.
bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error);

// Reads a mesh back through the program's own check (CheckMeshFile in graphics/MeshFile.h), so
// that it accepts exactly the files the program loads: the counts must fit the bytes and the
// program's buffer limits, and every index must be less than the number of vertices; bytes after
// the last index are ignored. On a broken rule, error is the sentence that the program reports
// for the file at path (MeshFileProblemText).
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& path, MeshData& mesh, std::string& error);
} // namespace content
