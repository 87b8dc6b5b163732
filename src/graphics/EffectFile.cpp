/*
 * Splits an effect file's bytes into two NUL-terminated shader paths, fragment first, and one
 * render-state byte. ParseEffectFile walks forward, deriving each offset from the NUL that FindNul
 * located before it, and stops at the first missing part with a description of it. The paths are
 * not copied but point into the caller's bytes, which must outlive them.
 */
#include "graphics/EffectFile.h"

#include "diagnostics/FailureTexts.h"

#include <cstring>

namespace
{
// The offset of the first NUL byte at or after `start`, or `size` when there is none.
std::size_t FindNul(const char* bytes, std::size_t start, std::size_t size)
{
    // Reached when the fragment path's NUL is the file's last byte: the vertex path then counts as
    // unterminated.
    if (start >= size)
    {
        return size;
    }
    const void* nul = std::memchr(bytes + start, '\0', size - start);
    return nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
}

std::string UnterminatedPathProblem(const char* pathName, std::size_t start, std::size_t size)
{
    return "the " + std::string(pathName) + " path, which starts at byte " + std::to_string(start) +
           ", has no terminating NUL byte before the file ends at byte " + std::to_string(size);
}
} // namespace

bool ParseEffectFile(const char* bytes, std::size_t size, EffectFileContents& contents, std::string* errorMessage)
{
    if (size == 0)
    {
        Describe(errorMessage, [] { return std::string("the file is empty"); });
        return false;
    }

    const std::size_t fragmentEnd = FindNul(bytes, 0, size);
    if (fragmentEnd == size)
    {
        Describe(errorMessage, [&] { return UnterminatedPathProblem("fragment shader's", 0, size); });
        return false;
    }

    const std::size_t vertexStart = fragmentEnd + 1;
    const std::size_t vertexEnd = FindNul(bytes, vertexStart, size);
    if (vertexEnd == size)
    {
        Describe(errorMessage, [&] { return UnterminatedPathProblem("vertex shader's", vertexStart, size); });
        return false;
    }

    // With the five bytes 'a', NUL, 'b', NUL, 5 the NULs are at 1 and 3, so this is 4; later bytes
    // are ignored.
    const std::size_t renderStatesOffset = vertexEnd + 1;
    if (renderStatesOffset == size)
    {
        Describe(errorMessage,
                 [&]
                 {
                     return "the render-state byte is missing: the file ends at byte " + std::to_string(size) +
                            ", right after the vertex shader's path";
                 });
        return false;
    }

    // Stored only once every part is present, so a failed parse leaves contents unchanged.
    contents.fragmentPath = bytes;
    contents.vertexPath = bytes + vertexStart;
    contents.renderStates = static_cast<std::uint8_t>(static_cast<unsigned char>(bytes[renderStatesOffset]));
    return true;
}
