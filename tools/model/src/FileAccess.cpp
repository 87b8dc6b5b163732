/*
 * Reads and writes whole files through C streams and turns system errors into a Failure with the
 * reason from errno. Reading first passes the same check that callers can use alone. Writing goes
 * through a temporary neighbour file that replaces the target only once it is complete.
 */
#include "FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <sys/stat.h>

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
    // On Linux, fopen can open a directory for reading and only the later read fails, so
    // directories are refused up front.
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
        // A short count means the end or an error, which ferror tells apart below. A file of
        // exactly 131072 bytes takes a third read that returns 0.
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
    const std::string partialPath = path + ".partial";
    errno = 0;
    // A plain pointer, because the result of fclose is needed.
    std::FILE* file = std::fopen(partialPath.c_str(), "wb");
    if (!file)
    {
        return IoFailure(failure, "write", path, errno);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, since fclose may overwrite errno.
    const int writeError = errno;
    // Closing flushes buffered data, so a full disk may show up only here.
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed)
    {
        std::remove(partialPath.c_str());
        return IoFailure(failure, "write", path, !written ? writeError : closeError);
    }
    if (std::rename(partialPath.c_str(), path.c_str()) != 0)
    {
        // Kept before remove, which can change errno itself.
        const int renameError = errno;
        std::remove(partialPath.c_str());
        return IoFailure(failure, "write", path, renameError);
    }
    return true;
}
} // namespace krvmesh
