#pragma once

#include "MeshBounds.h"

#include "graphics/EffectFile.h"
#include "formats/MeshData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace krvmesh
{
struct ChannelStatistics
{
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    double mean = 0.0;
};

// What `krvmesh inspect` tells about a well-formed mesh.
struct MeshStatistics
{
    std::size_t vertexCount = 0;
    std::size_t triangleCount = 0;
    // The bounds cover the vertices whose three coordinates are all finite numbers (the program
    // loads the others too, but they have no place in a box).
    MeshBounds bounds;
    // Vertices that no triangle uses: loaded and never drawn.
    std::size_t unusedVertexCount = 0;
    // Red, green, blue and alpha, over all vertices; all zero when there are none.
    std::array<ChannelStatistics, 4> channels;
    std::size_t distinctColourCount = 0;
};

MeshStatistics MeasureMesh(const MeshData& mesh);

// The report of `krvmesh inspect` for a mesh file that the program loads: a line naming the file,
// then indented lines for the counts, the bounds and the colours. Each line ends in '\n'.
std::string DescribeMeshFile(const std::string& path, std::uint64_t fileSize, const MeshStatistics& statistics,
                             std::uint64_t ignoredBytes);

// The report of `krvmesh inspect` for an effect file that the program loads: the two shader paths
// and the render-state byte, bit by bit. `contents` comes from ParseEffectFile over `fileSize`
// bytes.
std::string DescribeEffectFile(const std::string& path, std::uint64_t fileSize, const EffectFileContents& contents);

// The bytes of a NUL-terminated string in double quotes, as C writes them: printable ASCII as it
// is, backslash and double quote escaped, any other byte as \xHH. The program hands the bytes of
// a shader path to Windows unchanged, in the ANSI code page, so they are shown as bytes.
std::string QuotedBytes(const char* text);
} // namespace krvmesh
