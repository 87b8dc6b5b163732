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

// Reads a mesh back through the program's own check (CheckMeshFile in graphics/MeshFile.h), so
// that it accepts exactly the files the program loads: the counts must fit the bytes and the
// program's buffer limits, and every index must be less than the number of vertices; bytes after
// the last index are ignored. On a broken rule, error names it in a few words.
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& mesh, std::string& error);
} // namespace content
