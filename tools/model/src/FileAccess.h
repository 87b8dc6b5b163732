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
// leaves a truncated file under the final name (and `path` may be the file that was read).
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure);
} // namespace krvmesh
