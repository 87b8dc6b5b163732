#pragma once

// How the host tools put their outputs on disk: only a regular file is replaced (or made), and
// whole or not at all. Every message names a path as the caller gave it, never a temporary file,
// in the form "cannot write "OUT": it is a folder, not a file". POSIX only (mkostemp, rename,
// signals); not to be called from two threads at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace file_replacement
{
// Fails unless ReplaceFile could write `path`: after following its symbolic links it names a
// regular file, or nothing yet in a folder that can be written. A device, a named pipe, a socket
// or a folder there is refused with a sentence that says which. Changes nothing on disk.
bool CheckOutputFile(const std::string& path, std::string& error);

// Replaces `path` whole with `bytes`, or leaves it as it was: checks it as CheckOutputFile does,
// writes a temporary file made exclusively in the same folder (a hidden ".PROGRAM-XXXXXX"),
// syncs it and renames it over `path`. The temporary file is removed on every failure, and on
// SIGINT, SIGTERM and SIGHUP while it exists (where those still end the process); SIGXFSZ is
// ignored meanwhile, so that a file size limit fails the write instead of ending the process. A
// replaced file keeps its permissions (and owner and group where the user may keep them); a new
// one gets 0666 less the umask, as a file made with open(2) does. A `path` that is a symbolic
// link is written through: the file it leads to is replaced (or made, for a link to a file that
// is not there yet), and the link stays as it is.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

// One of the files that ReplaceFiles puts in place together; `bytes` is not owned.
struct OutputFile
{
    std::string path;
    const std::vector<std::uint8_t>* bytes = nullptr;
};

// Replaces the files together, each as ReplaceFile does: checks every output first (two outputs
// that lead to one file are refused too), then writes and syncs every temporary file, and only
// when all of them are whole renames them into place in order. A failure before the renames (a
// refused output, a full disk) changes nothing. A rename that fails after others succeeded (the
// file was made immutable, the folder changed meanwhile) leaves the first `replaced` files
// replaced and the failed one and those after it as they were, and no temporary file: the error
// names only the failed file, so a caller that says what was done tells which were replaced.
// `replaced` counts the files put in place: all of them on success, 0 for a failure before the
// renames.
bool ReplaceFiles(const std::vector<OutputFile>& files, std::size_t& replaced, std::string& error);

// Fails ("cannot open "IN": ...", with the system's reason) unless `path` names a regular file
// that can be opened for reading; a device, a named pipe or a socket is refused before it is
// opened, as for an output, since a pipe would block the open and /dev/zero never ends.
bool CheckReadableFile(const std::string& path, std::string& error);

// True when the two paths lead to one file: the same file (also through symbolic or hard links)
// where both exist, the same place after following symbolic links where one does not exist yet.
bool NamesSameFile(const std::string& first, const std::string& second);
} // namespace file_replacement
