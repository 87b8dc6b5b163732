#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace krvmesh
{
namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

bool IoFailure(Failure& failure, const std::string& action, const std::string& path, int errorNumber)
{
    return Fail(failure, ExitCode::InputOutput,
                "cannot " + action + " " + Quoted(path) + ": " + std::strerror(errorNumber));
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
} // namespace

bool CheckReadableFile(const std::string& path, Failure& failure)
{
    if (IsDirectory(path))
    {
        return IoFailure(failure, "open", path, EISDIR);
    }
    errno = 0;
    const FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        return IoFailure(failure, "open", path, errno);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    if (!CheckReadableFile(path, failure))
    {
        return false;
    }
    errno = 0;
    const FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        return IoFailure(failure, "open", path, errno);
    }
    bytes.clear();
    std::uint8_t chunk[64 * 1024];
    for (;;)
    {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (count < sizeof chunk)
        {
            break;
        }
    }
    if (std::ferror(file.get()))
    {
        return IoFailure(failure, "read", path, errno);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure)
{
    std::string target;
    int linkError = 0;
    if (!FollowLinks(path, target, linkError))
    {
        return IoFailure(failure, "write", path, linkError);
    }
    const std::string partialPath = target + ".partial";
    errno = 0;
    std::FILE* file = std::fopen(partialPath.c_str(), "wb");
    if (!file)
    {
        return IoFailure(failure, "write", path, errno);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed)
    {
        std::remove(partialPath.c_str());
        return IoFailure(failure, "write", path, !written ? writeError : closeError);
    }
    if (std::rename(partialPath.c_str(), target.c_str()) != 0)
    {
        const int renameError = errno;
        std::remove(partialPath.c_str());
        return IoFailure(failure, "write", path, renameError);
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
} // namespace krvmesh
