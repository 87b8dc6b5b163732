#pragma once

#include "MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{
// The .mesh format: vertexCount (uint32), the vertices (three floats and four colour bytes
// each), triangleCount (uint32), three uint32 indices per triangle; all little-endian, no
// gaps, 8 + 16 * vertexCount + 12 * triangleCount bytes.
constexpr std::size_t kMeshHeaderBytes = 8;
constexpr std::size_t kMeshVertexBytes = 16;
constexpr std::size_t kMeshTriangleBytes = 12;

// Refuses a mesh that the program would reject: an index that is not less than the number
// of vertices, or more vertices or triangles than a uint32 counts.
bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error);

// Reads a mesh back the way the program does: the counts must fit the bytes and every index
// must be less than the number of vertices; bytes after the last index are ignored.
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& mesh, std::string& error);
} // namespace content
