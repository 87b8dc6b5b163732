/*
 * Forwards file checks and replacement to file_replacement and turns its error sentences into
 * Failure values, while reading is done here with C streams. The bool functions return true on
 * success and otherwise fill `failure`.
 */
#include "FileAccess.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace krvmesh
{
namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// The caller passes errno by value, so the string building here cannot change the reason before
// strerror looks it up.
bool IoFailure(Failure& failure, const std::string& action, const std::string& path, int errorNumber)
{
    return Fail(failure, ExitCode::InputOutput,
                "cannot " + action + " " + Quoted(path) + ": " + std::strerror(errorNumber));
}

// The writer's sentence as krvmesh's failure.
bool InputOutputFailure(Failure& failure, std::string& error)
{
    return Fail(failure, ExitCode::InputOutput, std::move(error));
}
} // namespace

bool CheckReadableFile(const std::string& path, Failure& failure)
{
    std::string error;
    // The right side runs only when the check fails, and it returns false, so the whole expression
    // is the check's own result.
    return file_replacement::CheckReadableFile(path, error) || InputOutputFailure(failure, error);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    // Refuses devices and pipes before fopen, which could block on a named pipe.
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
        // A short count means end of file or an error, and ferror below tells which. A file of
        // exactly 64 KiB takes a second read that returns 0.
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

bool CheckOutputFile(const std::string& path, Failure& failure)
{
    std::string error;
    return file_replacement::CheckOutputFile(path, error) || InputOutputFailure(failure, error);
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Failure& failure)
{
    std::string error;
    return file_replacement::ReplaceFile(path, bytes, error) || InputOutputFailure(failure, error);
}

bool NamesSameFile(const std::string& first, const std::string& second)
{
    return file_replacement::NamesSameFile(first, second);
}
} // namespace krvmesh
