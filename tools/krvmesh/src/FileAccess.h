#pragma once

#include "Failure.h"

#include <cstdint>
#include <string>
#include <vector>

// krvmesh's files through the tools' one writer (tools/common/FileReplacement.h), each failure
// with ExitCode::InputOutput and the writer's sentence.
namespace krvmesh
{
// Fails (ExitCode::InputOutput, with the system's reason) unless `path` names a regular file
// that can be opened for reading; a device, a named pipe or a socket is refused before it is
// opened, with a sentence that says what it is.
bool CheckReadableFile(const std::string& path, Failure& failure);

// Reads the whole file into `bytes`.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure);

// Fails (ExitCode::InputOutput) unless WriteWholeFile could write `path`: after following its
// symbolic links it names a regular file, or nothing yet in a folder that can be written. A
// device, a named pipe, a socket or a folder there is refused with a sentence that says which.
// Changes nothing on disk.
bool CheckOutputFile(const std::string& path, Failure& failure);

// Replaces `path` whole with `bytes`, or leaves it as it was, as file_replacement::ReplaceFile
// does: through a temporary file in the same folder that is removed on every failure and on
// SIGINT, SIGTERM and SIGHUP; a replaced file keeps its permissions, a symbolic link is written
// through, and messages name only `path`.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure);

// True when the two paths lead to one file: the same file (also through symbolic or hard links)
// where both exist, the same place after following symbolic links where one does not exist yet.
bool NamesSameFile(const std::string& first, const std::string& second);
} // namespace krvmesh
