#include "FileReplacement.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

#include <errno.h> // program_invocation_short_name
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_replacement
{
namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

bool IoFailure(std::string& error, const std::string& action, const std::string& path, int errorNumber)
{
    error = "cannot " + action + " " + Quoted(path) + ": " + std::strerror(errorNumber);
    return false;
}

// The file that writing to `path` replaces: `path` itself, or for a symbolic link the file at the
// end of its chain of links (which need not exist). Fails with errno's value in `error`.
bool FollowLinks(const std::string& path, std::string& target, int& error)
{
    constexpr int kMostLinks = 40; // as the kernel's limit, then ELOOP
    target = path;
    for (int link = 0; link < kMostLinks; ++link)
    {
        struct stat status
        {
        };
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        {
            return true;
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
    error = ELOOP;
    return false;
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
bool NotAFile(std::string& error, const std::string& action, const std::string& path, const std::string& target,
              mode_t mode)
{
    const std::string what = target == path ? std::string("it is ") : "it leads to " + Quoted(target) + ", which is ";
    error = "cannot " + action + " " + Quoted(path) + ": " + what + NonFileKind(mode) + ", not a file";
    return false;
}

std::string FolderOf(const std::string& file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The file that writing an output path replaces, checked as CheckOutputFile describes.
struct OutputTarget
{
    std::string path; // the output path, or the end of its chain of links
    bool exists = false;
    struct stat status
    {
    }; // of `path`, when it exists
};

bool ResolveOutput(const std::string& path, OutputTarget& target, std::string& error)
{
    if (path.empty())
    {
        return IoFailure(error, "write", path, ENOENT);
    }
    int linkError = 0;
    if (!FollowLinks(path, target.path, linkError))
    {
        return IoFailure(error, "write", path, linkError);
    }
    target.exists = ::lstat(target.path.c_str(), &target.status) == 0;
    if (!target.exists && errno != ENOENT)
    {
        return IoFailure(error, "write", path, errno);
    }
    if (target.exists && !S_ISREG(target.status.st_mode))
    {
        return NotAFile(error, "write", path, target.path, target.status.st_mode);
    }
    const std::string folder = FolderOf(target.path);
    if (!IsDirectory(folder))
    {
        struct stat status
        {
        };
        return IoFailure(error, "write", path, ::stat(folder.c_str(), &status) != 0 ? errno : ENOTDIR);
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    {
        return IoFailure(error, "write", path, errno);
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
    const char* path = nullptr;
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

void RemoveTemporaryFilesAndEnd(int signal)
{
    for (const ListedName* name = g_temporaryFiles.load(); name != nullptr; name = name->next.load())
    {
        ::unlink(name->path);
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

// A file made exclusively (mkostemp) in a folder, named after the program so that one left by a
// SIGKILL tells whose it is; removed when it goes out of scope unless it was renamed into place,
// and listed for RemoveTemporaryFilesAndEnd meanwhile.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string& folder)
        : m_path(folder + "/." + program_invocation_short_name + "-XXXXXX")
    {
        // The signals wait until the file is listed: one that came between its making and its
        // listing would leave it behind.
        sigset_t removing;
        sigemptyset(&removing);
        for (const int signal : kSignalsThatRemove)
        {
            sigaddset(&removing, signal);
        }
        sigset_t previous;
        ::pthread_sigmask(SIG_BLOCK, &removing, &previous);
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_error = errno;
        if (m_fd >= 0)
        {
            m_state = State::Open;
            m_name.path = m_path.c_str();
            List(m_name);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    ~TemporaryFile()
    {
        Close();
        if (m_state == State::Closed)
        {
            ::unlink(m_path.c_str());
        }
        Unlist(m_name);
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False with errno's value in `error` when the file could not be made.
    bool Made(int& error) const
    {
        error = m_error;
        return m_state != State::NotMade;
    }
    int Descriptor() const { return m_fd; }

    bool Close()
    {
        if (m_state != State::Open)
        {
            return true;
        }
        m_state = State::Closed;
        return ::close(m_fd) == 0;
    }

    // Renames the closed file over `target`, after which it is no longer removed.
    bool RenameTo(const std::string& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
        {
            return false;
        }
        Unlist(m_name);
        m_state = State::Renamed;
        return true;
    }

private:
    enum class State
    {
        NotMade,
        Open,
        Closed,
        Renamed
    };

    std::string m_path;
    ListedName m_name;
    State m_state = State::NotMade;
    int m_fd = -1;
    int m_error = 0;
};

// The permissions that a replaced file had (and its owner and group where this user may give
// them), or for a new file what open(2) gives: 0666 less the umask. mkstemp makes 0600.
void GivePermissions(int fd, const OutputTarget& target)
{
    if (!target.exists)
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    if ((target.status.st_uid != ::geteuid() || target.status.st_gid != ::getegid()) &&
        ::fchown(fd, target.status.st_uid, target.status.st_gid) != 0)
    {
        // NOTE: only root may give a file away, and an owner only to a group of its own; the
        // new file then stays the writer's, as a file made anew would be.
    }
    ::fchmod(fd, target.status.st_mode & 0777);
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
                    int& error)
{
    if (!temporary.Made(error))
    {
        return false;
    }
    GivePermissions(temporary.Descriptor(), target);
    if (!WriteBytes(temporary.Descriptor(), bytes, error) || !SyncFile(temporary.Descriptor(), error))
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
} // namespace

bool CheckOutputFile(const std::string& path, std::string& error)
{
    OutputTarget target;
    return ResolveOutput(path, target, error);
}

bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::size_t replaced = 0;
    return ReplaceFiles({{path, &bytes}}, replaced, error);
}

bool ReplaceFiles(const std::vector<OutputFile>& files, std::size_t& replaced, std::string& error)
{
    replaced = 0;
    std::vector<OutputTarget> targets(files.size());
    std::vector<std::string> places;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        if (!ResolveOutput(files[i].path, targets[i], error))
        {
            return false;
        }
        places.push_back(PlaceOf(targets[i]));
        const auto same = std::find(places.begin(), places.end() - 1, places.back());
        if (same != places.end() - 1)
        {
            error = "cannot write " + Quoted(files[i].path) + ": it leads to the same file as " +
                    Quoted(files[static_cast<std::size_t>(same - places.begin())].path) + ", which is written too";
            return false;
        }
    }
    // Declared first, so that the handlers stay until every temporary file is gone.
    const RemovalOnSignals removal;
    std::vector<std::unique_ptr<TemporaryFile>> temporaries;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        temporaries.push_back(std::make_unique<TemporaryFile>(FolderOf(targets[i].path)));
        int writeError = 0;
        if (!WriteTemporary(*temporaries.back(), targets[i], *files[i].bytes, writeError))
        {
            return IoFailure(error, "write", files[i].path, writeError);
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        if (!temporaries[i]->RenameTo(targets[i].path))
        {
            return IoFailure(error, "write", files[i].path, errno);
        }
        ++replaced;
    }
    return true;
}

bool CheckReadableFile(const std::string& path, std::string& error)
{
    if (IsDirectory(path))
    {
        return IoFailure(error, "open", path, EISDIR);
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
        return NotAFile(error, "open", path, target, status.st_mode);
    }
    errno = 0;
    const FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        return IoFailure(error, "open", path, errno);
    }
    return true;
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
} // namespace file_replacement
