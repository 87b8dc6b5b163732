#pragma once

// What the tools' tests put at an output path where a regular file belongs, the words the
// messages use for each, and how to tell that nothing there changed.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace non_file_entries
{
// Makes the entry; false (with errno, or 0 when only root may) when it cannot.
using EntryMaker = bool (*)(const std::string& path);

inline bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// The same device as /dev/null (1, 3), made in the test's own folder: only root may.
inline bool MakeCharacterDevice(const std::string& path)
{
    errno = 0;
    return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
}

inline bool MakeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

inline bool MakeSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
    {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
    {
        ::close(fd);
    }
    return bound;
}

struct NonFileCase
{
    const char* name;
    EntryMaker make;
    const char* kind; // as the messages name it
    bool throughLink; // the output path is a symbolic link to the entry
};

inline void PrintTo(const NonFileCase& c, std::ostream* stream)
{
    *stream << c.name;
}

inline const NonFileCase kNonFiles[] = {
    {"Fifo", MakeFifo, "a named pipe (FIFO)", false},
    {"CharacterDevice", MakeCharacterDevice, "a character device", false},
    {"Folder", MakeFolder, "a folder", false},
    {"Socket", MakeSocket, "a socket", false},
    {"LinkToFifo", MakeFifo, "a named pipe (FIFO)", true},
    {"LinkToCharacterDevice", MakeCharacterDevice, "a character device", true},
    {"LinkToFolder", MakeFolder, "a folder", true},
    {"LinkToSocket", MakeSocket, "a socket", true},
};

// Makes the case's entry as `entry` and puts it (or a relative link to it) at `output`; false
// with the reason in `why` when this machine cannot make it.
inline bool PlaceEntry(const NonFileCase& c, const std::string& entry, const std::string& output, std::string& why)
{
    errno = 0;
    if (!c.make(entry))
    {
        why = std::string("cannot make ") + c.kind + " here (" + (errno != 0 ? std::strerror(errno) : "not root") + ")";
        return false;
    }
    if (c.throughLink)
    {
        std::filesystem::create_symlink(std::filesystem::path(entry).filename(), output);
    }
    else
    {
        std::filesystem::rename(entry, output);
    }
    return true;
}

// What identifies an entry, to tell that nothing at a path changed.
struct EntryState
{
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;
    std::string linkTarget;

    bool operator==(const EntryState& other) const
    {
        return exists == other.exists && mode == other.mode && inode == other.inode && device == other.device &&
               linkTarget == other.linkTarget;
    }
};

inline EntryState StateOf(const std::string& path)
{
    EntryState state;
    struct stat status
    {
    };
    state.exists = ::lstat(path.c_str(), &status) == 0;
    state.mode = status.st_mode;
    state.inode = status.st_ino;
    state.device = status.st_rdev;
    if (state.exists && S_ISLNK(status.st_mode))
    {
        state.linkTarget = std::filesystem::read_symlink(path).string();
    }
    return state;
}
} // namespace non_file_entries
