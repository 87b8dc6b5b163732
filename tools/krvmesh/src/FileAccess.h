#pragma once

#include "Failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krvmesh
{
// Fails (ExitCode::InputOutput, with the system's reason) unless `path` names a regular file
// that can be opened for reading.
bool CheckReadableFile(const std::string& path, Failure& failure);

// Reads the whole file into `bytes`.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure);

// Writes `bytes` to "<path>.partial" and renames that over `path`, so that a failed write never
// leaves a truncated file under the final name (and `path` may be the file that was read). A
// `path` that is a symbolic link is written through: the file it leads to is replaced (or made,
// for a link to a file that is not there yet), and the link stays as it is.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure);

// True when the two paths lead to one file: the same file (also through symbolic or hard links)
// where both exist, the same place after following symbolic links where one does not exist yet.
bool NamesSameFile(const std::string& first, const std::string& second);
} // namespace krvmesh
