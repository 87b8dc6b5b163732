#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krvmesh
{
// Takes a .mesh file apart after the program's own check of it (CheckMeshFile, compiled in from
// src/graphics/MeshFile.cpp): a file that the program would refuse fails here with the sentence
// that the program reports for it (ExitCode::InvalidInput), which names `path` and the byte
// offset of the problem. Bytes after the last index are ignored, as the program ignores them;
// `ignoredBytes` receives their number.
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& path, MeshData& mesh,
                std::uint64_t& ignoredBytes, Failure& failure);

// Reads the file whole and decodes it.
bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure);
} // namespace krvmesh
