#include "graphics/WholeFile.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <ios>
#include <limits>
#include <new>

namespace
{
WholeFileRead Failed(WholeFileFailure failure, std::uint64_t size = 0, std::uint64_t bytesRead = 0)
{
    return WholeFileRead{failure, size, bytesRead};
}

// The most bytes that the buffer can hold and that one read can ask for.
std::uint64_t LargestReadableSize(const std::vector<unsigned char>& bytes)
{
    return std::min<std::uint64_t>(bytes.max_size(),
                                   static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max()));
}

WholeFileRead ReadOpenedFile(std::ifstream& file, std::vector<unsigned char>& bytes)
{
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (!file || end < 0)
    {
        return Failed(WholeFileFailure::Size);
    }

    const auto size = static_cast<std::uint64_t>(end);
    if (size > LargestReadableSize(bytes))
    {
        return Failed(WholeFileFailure::TooLarge, size);
    }
    try
    {
        bytes.resize(static_cast<std::size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        return Failed(WholeFileFailure::Allocation, size);
    }
    if (size == 0)
    {
        return WholeFileRead{};
    }

    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    const auto bytesRead = static_cast<std::uint64_t>(file.gcount());
    if (bytesRead != size)
    {
        return Failed(WholeFileFailure::Read, size, bytesRead);
    }
    return WholeFileRead{WholeFileFailure::None, size, bytesRead};
}
} // namespace

WholeFileRead ReadWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
    // The stream takes memory of its own, for its buffer, when it opens the file; the buffer for
    // the bytes is the only other allocation, and its failure has a result of its own.
    try
    {
        // Binary, so that no newline or end-of-file character is translated.
        // NOTE: a file stream opens through the C runtime, which denies no other reader or writer
        // access to the file while it is open.
        std::ifstream file(path, std::ios::in | std::ios::binary);
        if (!file.is_open())
        {
            return Failed(WholeFileFailure::Open);
        }
        return ReadOpenedFile(file, bytes);
    }
    catch (const std::exception&)
    {
        return Failed(WholeFileFailure::StreamMemory);
    }
}
