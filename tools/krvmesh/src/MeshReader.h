#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
// Reads a .mesh file whole (ReadWholeFile) and takes it apart with the format's checked reader
// (DecodeCheckedMeshFile), which is what it adds to the format library: the file's reading and
// krvmesh's exit codes. A file that the program would refuse fails with the sentence that the
// program reports for it (ExitCode::InvalidInput), which names `path` and the byte offset of the
// problem. Bytes after the last index are ignored, as the program ignores them; `ignoredBytes`
// receives their number.
bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure);
} // namespace krvmesh
