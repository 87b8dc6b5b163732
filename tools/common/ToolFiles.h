#pragma once

// How the host tools read their inputs and put their outputs on disk, in one place: only a
// regular file is read, and only a regular file is replaced (or made), whole or not at all, as
// the user could replace it with cp or >. Each failure is ExitCode::InputOutput with a message
// that names a path as the caller gave it ("cannot write "OUT": it is a folder, not a file"),
// and a temporary file only when one stayed behind. POSIX only (openat, renameat, unlinkat,
// signals); not to be called from two threads at once. The program reads its own files itself
// (src/graphics/WholeFile.h).

#include "Failure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tool_files
{
// Fails ("cannot open "IN": ...", with the system's reason) unless `path` names a regular file
// that can be opened for reading; a device, a named pipe or a socket is refused before it is
// opened, as a pipe would block the open and /dev/zero never ends.
bool CheckReadableFile(const std::string& path, Failure& failure);

// Reads the whole file, checked as CheckReadableFile does; a file that opens but cannot be read
// fails with "cannot read "IN": ...".
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure);

// Fails unless ReplaceFile could write `path`: after following its symbolic links (40 at most,
// as the kernel follows) it names a regular file that this user may write, as cp and > would
// (root may write any), or nothing yet, in a folder that can be written. A device, a named pipe,
// a socket or a folder there is refused with a sentence that says which. Changes nothing on disk.
bool CheckOutputFile(const std::string& path, Failure& failure);

// One of the files that ReplaceFiles puts in place together; `bytes` is not owned.
struct OutputFile
{
    std::string path;
    const std::vector<std::uint8_t>* bytes = nullptr;
};

// Replaces the files together: checks every output as CheckOutputFile does (two outputs that
// lead to one file are refused too), then writes and syncs a temporary file for each (a hidden
// ".PROGRAM-XXXXXX", made exclusively in the folder of the file it replaces), and only when all
// of them are whole renames them into place in order. Each folder is opened once, when its
// output is checked, and the temporary file is made, renamed and removed in that folder
// (openat, renameat, unlinkat), so that a link on the way that changes meanwhile cannot split
// them. A failure before the renames (a refused output, a full disk) changes nothing; a rename
// that fails after others succeeded (a file made immutable meanwhile) leaves the first `replaced`
// files replaced and the others as they were, and the message names only the failed file, so a
// caller that says what was done tells which were replaced. `replaced` counts the files put in
// place: all of them on success, 0 for a failure before the renames.
//
// What is left behind: no temporary file, also on SIGINT, SIGTERM and SIGHUP while one exists
// (where those would end the process anyway), unless the folder forbids its removal (an
// append-only folder), which the message then says with the temporary file's name. The renames
// hold those signals back until they are all done, so that the set is all new or all old.
// SIGXFSZ is ignored meanwhile, so that a file size limit fails the write instead of ending the
// process.
//
// What a replaced file keeps: its permission bits with the sticky bit, its owner and group where
// this user may give them (only root may give a file away, an owner only to a group of its own),
// and with them, as cp -p keeps them, the set-user-ID and set-group-ID bits; its extended
// attributes where this user may set them; a note (Note, ToolOutput.h) names any it lost. Its
// other names (hard links) keep the old content, as the rename gives the name a new file: a note
// says so. A new file gets 0666 less the umask, as a file made with open(2) does. A `path` that is
// a symbolic link is written through: the file it leads to is replaced (or made, for a link to a
// file that is not there yet), and the link stays as it is.
bool ReplaceFiles(const std::vector<OutputFile>& files, std::size_t& replaced, Failure& failure);

// ReplaceFiles for one file.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure);

// True when the two paths lead to one file: the same file (also through symbolic or hard links)
// where both exist, the same place after following symbolic links where one does not exist yet.
bool NamesSameFile(const std::string& first, const std::string& second);

// An exclusive lock on a folder (flock on the folder itself) for as long as it lives, so that two
// runs of a tool that write a set of files into one folder take turns. When another holds it,
// a note says that this one waits for it ("waiting for another run that writes into "FOLDER"
// to end"); a signal ends the wait. A folder that cannot be opened for reading is not locked.
class FolderLock
{
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Fails (ExitCode::InputOutput) when the lock cannot be taken for another reason than the
    // folder's permissions.
    bool Take(const std::string& folder, Failure& failure);

private:
    int m_fd = -1;
};
} // namespace tool_files
