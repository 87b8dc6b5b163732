#pragma once

// Reading a content file whole into memory through the standard library's file stream, as the
// mesh and effect loaders do. Nothing is reported here: each loader words its own reports from
// the result, so that the size and allocation checks are made in one place.
#include <cstdint>
#include <vector>

// What stopped the read, in the order the read meets them.
enum class WholeFileFailure
{
    None,
    // The file could not be opened for reading.
    Open,
    // Its size could not be found.
    Size,
    // It is larger than a buffer or a single read can hold.
    TooLarge,
    // The buffer for its bytes could not be allocated.
    Allocation,
    // The read gave fewer bytes than the file holds.
    Read,
    // The stream ran out of memory for itself when it opened the file.
    StreamMemory
};

struct WholeFileRead
{
    WholeFileFailure failure = WholeFileFailure::None;
    // The file's size in bytes, known from the failure TooLarge on.
    std::uint64_t size = 0;
    // How many bytes the read gave, for the failure Read.
    std::uint64_t bytesRead = 0;
};

// Reads the file at `path` (relative paths from the working directory) byte for byte into
// `bytes`, in one read, and closes it again on every path. When nothing failed, `bytes` holds
// the whole file (nothing for an empty one).
WholeFileRead ReadWholeFile(const char* path, std::vector<unsigned char>& bytes);
