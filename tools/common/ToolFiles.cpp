#include "ToolFiles.h"

#include "ToolOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include <errno.h> // program_invocation_short_name
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tool_files
{
namespace
{
// The links that the kernel follows in a row before it fails with ELOOP (MAXSYMLINKS): a chain of
// 40 leads to its file, one of 41 does not.
constexpr int kMostLinks = 40;

// The file that writing to `path` replaces: `path` itself, or for a symbolic link the file at the
// end of its chain of links (which need not exist). Fails with errno's value in `error`.
bool FollowLinks(const std::string& path, std::string& target, int& error)
{
    target = path;
    for (int followed = 0;; ++followed)
    {
        struct stat status
        {
        };
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        {
            return true;
        }
        if (followed == kMostLinks)
        {
            error = ELOOP;
            return false;
        }
        std::vector<char> contents(static_cast<std::size_t>(std::max<off_t>(status.st_size, PATH_MAX)) + 1);
        const ssize_t length = ::readlink(target.c_str(), contents.data(), contents.size());
        if (length < 0)
        {
            error = errno;
            return false;
        }
        const std::filesystem::path destination(std::string(contents.data(), static_cast<std::size_t>(length)));
        target = destination.is_absolute() ? destination.string()
                                           : (std::filesystem::path(target).parent_path() / destination).string();
    }
}

bool IsDirectory(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What stands at a path instead of a regular file, for "it is a folder, not a file".
const char* NonFileKind(mode_t mode)
{
    if (S_ISDIR(mode))
    {
        return "a folder";
    }
    if (S_ISCHR(mode))
    {
        return "a character device";
    }
    if (S_ISBLK(mode))
    {
        return "a block device";
    }
    if (S_ISFIFO(mode))
    {
        return "a named pipe (FIFO)";
    }
    if (S_ISSOCK(mode))
    {
        return "a socket";
    }
    return "an entry of an unknown kind";
}

// "cannot write "OUT": it is a folder, not a file", or "it leads to "...", which is ..." for a
// path whose links end at `target`.
bool NotAFile(Failure& failure, const std::string& action, const std::string& path, const std::string& target,
              mode_t mode)
{
    const std::string what = target == path ? std::string("it is ") : "it leads to " + Quoted(target) + ", which is ";
    return Fail(failure, ExitCode::InputOutput,
                "cannot " + action + " " + Quoted(path) + ": " + what + NonFileKind(mode) + ", not a file");
}

std::string FolderOf(const std::string& file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A file descriptor, closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd;
};

// The file that writing an output path replaces, checked as CheckOutputFile describes, with its
// folder held open.
struct OutputTarget
{
    std::string path;   // the output path, or the end of its chain of links
    std::string folder; // the folder of `path`, as a path
    std::string name;   // `path`'s last component, inside `folder`
    Descriptor folderFd;
    bool exists = false;
    struct stat status
    {
    }; // of `path`, when it exists
};

bool ResolveOutput(const std::string& path, OutputTarget& target, Failure& failure)
{
    if (path.empty())
    {
        return FailWithSystemError(failure, "write", path, ENOENT);
    }
    int linkError = 0;
    if (!FollowLinks(path, target.path, linkError))
    {
        return FailWithSystemError(failure, "write", path, linkError);
    }
    const std::string name = std::filesystem::path(target.path).filename().string();
    if (name.empty() || name == "." || name == "..")
    {
        // "out/", ".": no file name in the folder, so the path is the folder or nothing.
        struct stat status
        {
        };
        if (::stat(target.path.c_str(), &status) == 0)
        {
            return NotAFile(failure, "write", path, target.path, status.st_mode);
        }
        return FailWithSystemError(failure, "write", path, errno);
    }
    target.folder = FolderOf(target.path);
    target.name = name;
    target.folderFd = Descriptor(::open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target.folderFd.Get() < 0)
    {
        return FailWithSystemError(failure, "write", path, errno);
    }
    target.exists = ::fstatat(target.folderFd.Get(), name.c_str(), &target.status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target.exists && errno != ENOENT)
    {
        return FailWithSystemError(failure, "write", path, errno);
    }
    if (target.exists && !S_ISREG(target.status.st_mode))
    {
        return NotAFile(failure, "write", path, target.path, target.status.st_mode);
    }
    if (::faccessat(target.folderFd.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    {
        return FailWithSystemError(failure, "write", path, errno);
    }
    if (!target.exists)
    {
        return true;
    }
    // A file that this user may not write is not replaced either, as cp and > refuse it (an
    // immutable one too: EPERM).
    if (::faccessat(target.folderFd.Get(), name.c_str(), W_OK, AT_EACCESS) != 0)
    {
        return FailWithSystemError(failure, "write", path, errno);
    }
    // cp would write into another user's file in a folder with the sticky bit; a rename over it
    // is refused (EPERM), so it is refused here, before anything is written.
    struct stat folderStatus
    {
    };
    const uid_t user = ::geteuid();
    if (user != 0 && ::fstat(target.folderFd.Get(), &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) != 0 &&
        target.status.st_uid != user && folderStatus.st_uid != user)
    {
        return Fail(failure, ExitCode::InputOutput,
                    "cannot write " + Quoted(path) +
                        ": Operation not permitted: it is another user's file in a folder with the sticky bit (as "
                        "/tmp has), which only its owner may replace");
    }
    return true;
}

// Where a target lies once every symbolic link on the way is followed, to tell two outputs that
// would be one file apart from two hard links (which a rename replaces one by one).
std::string PlaceOf(const OutputTarget& target)
{
    std::error_code code;
    const std::filesystem::path place = std::filesystem::weakly_canonical(target.path, code);
    return code ? target.path : place.string();
}

// The temporary files that exist, for the signal handler: a list that only the writing thread
// changes, each entry whole before it is linked in, so that a handler that interrupts a change
// sees the list before or after it.
struct ListedName
{
    int folderFd = -1;
    char name[NAME_MAX + 1] = {};
    std::atomic<ListedName*> next{nullptr};
};
std::atomic<ListedName*> g_temporaryFiles{nullptr};
static_assert(std::atomic<ListedName*>::is_always_lock_free, "read in a signal handler");

void List(ListedName& name)
{
    name.next.store(g_temporaryFiles.load());
    g_temporaryFiles.store(&name);
}

void Unlist(const ListedName& name)
{
    std::atomic<ListedName*>* link = &g_temporaryFiles;
    while (link->load() != nullptr && link->load() != &name)
    {
        link = &link->load()->next;
    }
    if (link->load() == &name)
    {
        link->store(name.next.load());
    }
}

constexpr int kSignalsThatRemove[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t SignalsThatRemove()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kSignalsThatRemove)
    {
        sigaddset(&signals, signal);
    }
    return signals;
}

void RemoveTemporaryFilesAndEnd(int signal)
{
    for (const ListedName* name = g_temporaryFiles.load(); name != nullptr; name = name->next.load())
    {
        ::unlinkat(name->folderFd, name->name, 0);
    }
    // SA_RESETHAND has restored the default action, which ends the process once this returns.
    ::raise(signal);
}

// While it exists, SIGINT, SIGTERM and SIGHUP (where they would end the process anyway) remove the
// listed temporary files first, and SIGXFSZ is ignored, so that a file size limit fails the
// write (EFBIG) instead of ending the process with the files left behind.
class RemovalOnSignals
{
public:
    RemovalOnSignals()
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_fileSizeAction);
        struct sigaction remove
        {
        };
        remove.sa_handler = RemoveTemporaryFilesAndEnd;
        remove.sa_flags = static_cast<int>(SA_RESETHAND); // NOTE: glibc defines the flag as an unsigned value.
        for (std::size_t i = 0; i < std::size(kSignalsThatRemove); ++i)
        {
            ::sigaction(kSignalsThatRemove[i], nullptr, &m_actions[i]);
            m_installed[i] = m_actions[i].sa_handler == SIG_DFL && (m_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                             ::sigaction(kSignalsThatRemove[i], &remove, nullptr) == 0;
        }
    }

    ~RemovalOnSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignalsThatRemove); ++i)
        {
            if (m_installed[i])
            {
                ::sigaction(kSignalsThatRemove[i], &m_actions[i], nullptr);
            }
        }
        ::sigaction(SIGXFSZ, &m_fileSizeAction, nullptr);
    }

    RemovalOnSignals(const RemovalOnSignals&) = delete;
    RemovalOnSignals& operator=(const RemovalOnSignals&) = delete;

private:
    struct sigaction m_fileSizeAction
    {
    };
    struct sigaction m_actions[std::size(kSignalsThatRemove)] = {};
    bool m_installed[std::size(kSignalsThatRemove)] = {};
};

// SIGINT, SIGTERM and SIGHUP wait while it exists; one that came meanwhile takes effect when it
// ends.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        const sigset_t held = SignalsThatRemove();
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous{};
};

// ".krvmesh-" and six letters or digits.
std::string TemporaryName()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    {
        const unsigned long mixed = static_cast<unsigned long>(::getpid()) * 2654435761ul ^
                                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&random));
        for (std::size_t i = 0; i < sizeof random; ++i)
        {
            random[i] = static_cast<unsigned char>(mixed >> (8 * i));
        }
    }
    std::string name = std::string(".") + program_invocation_short_name + "-";
    for (const unsigned char byte : random)
    {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

// A file made exclusively in the folder of its target, named after the program so that one left
// by a SIGKILL tells whose it is; removed when it goes out of scope unless it was renamed into
// place, and listed for RemoveTemporaryFilesAndEnd meanwhile.
class TemporaryFile
{
public:
    explicit TemporaryFile(const OutputTarget& target) : m_folderFd(target.folderFd.Get()), m_folder(target.folder)
    {
        // The signals wait until the file is listed: one that came between its making and its
        // listing would leave it behind.
        const SignalsHeld held;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt)
        {
            m_name = TemporaryName();
            m_fd = ::openat(m_folderFd, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            m_error = errno;
            if (m_fd < 0 && m_error != EEXIST)
            {
                break;
            }
        }
        if (m_fd >= 0)
        {
            m_state = State::Open;
            m_listed.folderFd = m_folderFd;
            std::memcpy(m_listed.name, m_name.c_str(), std::min(m_name.size() + 1, sizeof m_listed.name));
            List(m_listed);
        }
    }

    ~TemporaryFile()
    {
        Remove();
        Unlist(m_listed);
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False with errno's value in `error` when the file could not be made.
    bool Made(int& error) const
    {
        error = m_error;
        return m_state != State::NotMade;
    }
    int Fd() const { return m_fd; }

    bool Close()
    {
        if (m_state != State::Open)
        {
            return true;
        }
        m_state = State::Closed;
        return ::close(m_fd) == 0;
    }

    // Renames the closed file over the target's name in the same folder, after which it is no
    // longer removed.
    bool RenameTo(const OutputTarget& target)
    {
        if (::renameat(m_folderFd, m_name.c_str(), m_folderFd, target.name.c_str()) != 0)
        {
            return false;
        }
        Unlist(m_listed);
        m_state = State::Renamed;
        return true;
    }

    // Removes the file unless it was renamed; false, with errno's value in `error`, when it stays.
    bool Remove(int& error)
    {
        Close();
        if (m_state != State::Closed)
        {
            return true;
        }
        m_state = State::Removed;
        const bool removed = ::unlinkat(m_folderFd, m_name.c_str(), 0) == 0;
        error = errno;
        // Unlisted also when it stays: the handler could not remove it either.
        Unlist(m_listed);
        return removed;
    }

    // Its path, for the message that says it stayed.
    std::string Path() const { return (std::filesystem::path(m_folder) / m_name).string(); }

private:
    void Remove()
    {
        int ignored = 0;
        Remove(ignored);
    }

    enum class State
    {
        NotMade,
        Open,
        Closed,
        Renamed,
        Removed
    };

    int m_folderFd;
    std::string m_folder;
    std::string m_name;
    ListedName m_listed;
    State m_state = State::NotMade;
    int m_fd = -1;
    int m_error = 0;
};

// Copies the extended attributes of `from` onto the new file; the names of those it could not
// set, with the reason, go into `lost`.
void CopyExtendedAttributes(const std::string& from, int to, std::vector<std::string>& lost)
{
    std::vector<char> names(256);
    ssize_t length = 0;
    while ((length = ::llistxattr(from.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
    {
        names.resize(names.size() * 4);
    }
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1)
    {
        const char* name = names.data() + at;
        std::vector<char> value(256);
        ssize_t size = 0;
        while ((size = ::lgetxattr(from.c_str(), name, value.data(), value.size())) < 0 && errno == ERANGE)
        {
            value.resize(value.size() * 4);
        }
        if (size < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
        {
            lost.push_back(Quoted(name) + " (" + std::strerror(errno) + ")");
        }
    }
}

// What the replaced file had (see ReplaceFiles), or for a new file what open(2) gives: 0666 less
// the umask. The temporary file is made 0600.
void GiveAttributes(int fd, const OutputTarget& target, std::vector<std::string>& lostAttributes)
{
    if (!target.exists)
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    CopyExtendedAttributes(target.path, fd, lostAttributes);
    const bool ownerKept = (target.status.st_uid == ::geteuid() && target.status.st_gid == ::getegid()) ||
                           ::fchown(fd, target.status.st_uid, target.status.st_gid) == 0;
    // As cp -p does: a file that became the writer's does not keep set-user-ID or set-group-ID.
    const mode_t kept = ownerKept ? 07777 : 01777;
    ::fchmod(fd, target.status.st_mode & kept);
}

bool WriteBytes(int fd, const std::vector<std::uint8_t>& bytes, int& error)
{
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            error = written < 0 ? errno : EIO;
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// fsync, so that the rename never puts a file in place whose bytes are not on the disk yet.
bool SyncFile(int fd, int& error)
{
    if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS)
    {
        return true; // the last three: a file system that has nothing to sync
    }
    error = errno;
    return false;
}

// The bytes meant for `target`, written whole into `temporary`, synced and closed.
bool WriteTemporary(TemporaryFile& temporary, const OutputTarget& target, const std::vector<std::uint8_t>& bytes,
                    std::vector<std::string>& lostAttributes, int& error)
{
    if (!temporary.Made(error))
    {
        return false;
    }
    GiveAttributes(temporary.Fd(), target, lostAttributes);
    if (!WriteBytes(temporary.Fd(), bytes, error) || !SyncFile(temporary.Fd(), error))
    {
        return false;
    }
    if (!temporary.Close())
    {
        error = errno;
        return false;
    }
    return true;
}

// Removes the temporary files that were not renamed; those that stay (an append-only folder) are
// added to the failure's message by name.
void RemoveTemporaries(std::vector<std::unique_ptr<TemporaryFile>>& temporaries, Failure& failure)
{
    for (const std::unique_ptr<TemporaryFile>& temporary : temporaries)
    {
        int error = 0;
        if (!temporary->Remove(error))
        {
            failure.message += "; the temporary file " + Quoted(temporary->Path()) +
                               " stayed, as it cannot be removed either (" + std::strerror(error) + ")";
        }
    }
}

// The notes of a replacement that succeeded: the file's other names, and what it lost.
void NoteWhatWasLost(const std::string& path, const OutputTarget& target, const std::vector<std::string>& lost)
{
    if (target.exists && target.status.st_nlink > 1)
    {
        Note(Quoted(path) + " had " +
             Counted(target.status.st_nlink - 1, "other name (a hard link), which keeps",
                     "other names (hard links), which keep") +
             " the old content: the new content has this name alone");
    }
    for (const std::string& attribute : lost)
    {
        Note(Quoted(path) + " lost its extended attribute " + attribute);
    }
}
} // namespace

bool CheckReadableFile(const std::string& path, Failure& failure)
{
    if (IsDirectory(path))
    {
        return FailWithSystemError(failure, "open", path, EISDIR);
    }
    // Checked before the open: a named pipe would block it until a writer comes, and a device
    // such as /dev/zero never ends.
    struct stat status
    {
    };
    std::string target;
    int linkError = 0;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && FollowLinks(path, target, linkError))
    {
        return NotAFile(failure, "open", path, target, status.st_mode);
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0)
    {
        return FailWithSystemError(failure, "open", path, errno);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    if (!CheckReadableFile(path, failure))
    {
        return false;
    }
    // O_NONBLOCK, so that an entry that became a pipe since the check cannot hold the open.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status
    {
    };
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0)
    {
        return FailWithSystemError(failure, "open", path, errno);
    }
    if (!S_ISREG(status.st_mode))
    {
        return NotAFile(failure, "open", path, path, status.st_mode);
    }
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)));
    std::uint8_t chunk[64 * 1024];
    for (;;)
    {
        const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count < 0)
        {
            return FailWithSystemError(failure, "read", path, errno);
        }
        if (count == 0)
        {
            return true;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

bool CheckOutputFile(const std::string& path, Failure& failure)
{
    OutputTarget target;
    return ResolveOutput(path, target, failure);
}

bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure)
{
    std::size_t replaced = 0;
    return ReplaceFiles({{path, &bytes}}, replaced, failure);
}

bool ReplaceFiles(const std::vector<OutputFile>& files, std::size_t& replaced, Failure& failure)
{
    replaced = 0;
    std::vector<OutputTarget> targets(files.size());
    std::vector<std::string> places;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        if (!ResolveOutput(files[i].path, targets[i], failure))
        {
            return false;
        }
        places.push_back(PlaceOf(targets[i]));
        const auto same = std::find(places.begin(), places.end() - 1, places.back());
        if (same != places.end() - 1)
        {
            return Fail(failure, ExitCode::InputOutput,
                        "cannot write " + Quoted(files[i].path) + ": it leads to the same file as " +
                            Quoted(files[static_cast<std::size_t>(same - places.begin())].path) +
                            ", which is written too");
        }
    }
    // Declared first, so that the handlers stay until every temporary file is gone.
    const RemovalOnSignals removal;
    std::vector<std::unique_ptr<TemporaryFile>> temporaries;
    std::vector<std::vector<std::string>> lostAttributes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        temporaries.push_back(std::make_unique<TemporaryFile>(targets[i]));
        int writeError = 0;
        if (!WriteTemporary(*temporaries.back(), targets[i], *files[i].bytes, lostAttributes[i], writeError))
        {
            FailWithSystemError(failure, "write", files[i].path, writeError);
            RemoveTemporaries(temporaries, failure);
            return false;
        }
    }
    std::optional<SignalsHeld> held;
    held.emplace();
    bool renamed = true;
    for (std::size_t i = 0; renamed && i < files.size(); ++i)
    {
        // Its names now, as a hard link among the outputs may have been replaced just before.
        targets[i].exists =
            ::fstatat(targets[i].folderFd.Get(), targets[i].name.c_str(), &targets[i].status, AT_SYMLINK_NOFOLLOW) == 0;
        renamed = temporaries[i]->RenameTo(targets[i]);
        if (!renamed)
        {
            FailWithSystemError(failure, "write", files[i].path, errno);
            RemoveTemporaries(temporaries, failure);
            break;
        }
        ++replaced;
    }
    for (std::size_t i = 0; i < replaced; ++i)
    {
        NoteWhatWasLost(files[i].path, targets[i], lostAttributes[i]);
    }
    held.reset();
    return renamed;
}

bool NamesSameFile(const std::string& first, const std::string& second)
{
    struct stat firstStatus
    {
    };
    struct stat secondStatus
    {
    };
    const bool firstExists = ::stat(first.c_str(), &firstStatus) == 0;
    const bool secondExists = ::stat(second.c_str(), &secondStatus) == 0;
    if (firstExists && secondExists)
    {
        return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
    }
    if (firstExists || secondExists)
    {
        return false;
    }
    std::string firstTarget;
    std::string secondTarget;
    int ignored = 0;
    std::error_code firstError;
    std::error_code secondError;
    return FollowLinks(first, firstTarget, ignored) && FollowLinks(second, secondTarget, ignored) &&
           std::filesystem::weakly_canonical(firstTarget, firstError) ==
               std::filesystem::weakly_canonical(secondTarget, secondError) &&
           !firstError && !secondError;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
    {
        ::close(m_fd); // which ends the lock
    }
}

bool FolderLock::Take(const std::string& folder, Failure& failure)
{
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
    {
        // A folder that this user may write but not list: the set is still written, unlocked.
        return errno == EACCES || FailWithSystemError(failure, "write into", folder, errno);
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
    {
        return true;
    }
    if (errno == EWOULDBLOCK)
    {
        Note("waiting for another run that writes into " + Quoted(folder) + " to end");
        while (::flock(m_fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                return FailWithSystemError(failure, "write into", folder, errno);
            }
        }
        return true;
    }
    // A file system without locks (some network ones): written unlocked, as before there was one.
    return errno == ENOLCK || errno == EOPNOTSUPP || FailWithSystemError(failure, "write into", folder, errno);
}
} // namespace tool_files
