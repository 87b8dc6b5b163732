// Fuzzes ParseEffectFile: any bytes, checked against the layout (two NUL-terminated paths and the
// render-state byte) found again here. AddressSanitizer catches a read past the bytes.
#include "FuzzContract.h"

#include "graphics/EffectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// The offset of the first NUL at or after start, or size when there is none.
std::size_t NulFrom(const char* bytes, std::size_t start, std::size_t size)
{
    std::size_t offset = start;
    // The bound is tested before the byte, so a start equal to size returns size without reading.
    while (offset < size && bytes[offset] != '\0')
    {
        ++offset;
    }
    return offset;
}

// For accepted files only, with both offsets inside the input: strlen then stops at the second
// NUL.
void RequireContents(const char* bytes, std::size_t vertexStart, std::size_t renderStatesOffset,
                     const EffectFileContents& contents)
{
    // Compares pointers, not text: the paths must point into the input itself, so it has to
    // outlive the contents.
    Require(contents.fragmentPath == bytes, "the fragment shader's path starts the file");
    Require(contents.vertexPath == bytes + vertexStart, "the vertex shader's path follows the first NUL");
    // For the bytes a, NUL, b, c, NUL, state, vertexStart is 2 and renderStatesOffset 5, which
    // gives a length of 2.
    Require(std::strlen(contents.vertexPath) == renderStatesOffset - 1 - vertexStart,
            "the vertex shader's path ends at the second NUL");
    Require(contents.renderStates == static_cast<unsigned char>(bytes[renderStatesOffset]),
            "the render states are the byte after the second NUL");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::size_t fragmentEnd = NulFrom(bytes, 0, size);
    const std::size_t vertexStart = fragmentEnd + 1;
    // Without a first NUL vertexStart is already size + 1, so the search is skipped;
    // renderStatesOffset then becomes size + 1 and the file counts as malformed.
    const std::size_t vertexEnd = fragmentEnd < size ? NulFrom(bytes, vertexStart, size) : size;
    const std::size_t renderStatesOffset = vertexEnd + 1;
    // Strictly less, since the state byte itself must be there; bytes after it are allowed.
    const bool wellFormed = renderStatesOffset < size;

    // A marker text, so that a problem left alone can be told from one that was cleared or
    // written.
    const std::string untouched = "untouched";
    std::string problem = untouched;
    EffectFileContents contents;
    const bool parsed = ParseEffectFile(bytes, size, contents, &problem);

    Require(parsed == wellFormed, "a file is accepted exactly when it holds both paths and the render states");
    if (parsed)
    {
        RequireContents(bytes, vertexStart, renderStatesOffset, contents);
        Require(problem == untouched, "an accepted file has no problem text");
    }
    else
    {
        Require(contents.fragmentPath == nullptr && contents.vertexPath == nullptr && contents.renderStates == 0,
                "a refused file leaves the contents alone");
        Require(!problem.empty() && problem != untouched, "a refused file's problem is said");
        Require(size == 0 || problem.find("byte " + std::to_string(size)) != std::string::npos,
                "the problem names where the file ends");
    }

    EffectFileContents unreported;
    Require(ParseEffectFile(bytes, size, unreported, nullptr) == parsed, "the result does not depend on the text");
    return 0;
}
