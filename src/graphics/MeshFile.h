#pragma once

// The .mesh format: its layout, its limits and the checks of a file, as a pure function over its
// bytes. It uses the standard library only, so that the host tools and a fuzzer can run it on any
// bytes; formats/MeshData.h writes and reads the format for the tools and the tests.
//
// The layout (little-endian, no gaps):
//   offset 0                        uint32 vertexCount
//   offset 4                        vertexCount vertices of 16 bytes
//   offset 4 + 16 * vertexCount     uint32 triangleCount
//   offset 8 + 16 * vertexCount     triangleCount triangles of three uint32 vertex indices
// Bytes after the last index are ignored.
#include <cstddef>
#include <cstdint>
#include <string>

// One vertex as stored in a .mesh file and in the GPU vertex buffer, byte for byte:
// attribute 0 is the position, attribute 1 the colour (normalised to 0..1 by the GPU).
struct Vertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};
static_assert(sizeof(Vertex) == 16, "a vertex is 16 bytes in the file and on the GPU");

// The layout's parts in bytes. 64-bit, so that a size or an offset formed from a count read from
// a file cannot wrap.
constexpr std::uint64_t kMeshCountSize = 4;
constexpr std::uint64_t kMeshVertexSize = sizeof(Vertex);
constexpr std::uint64_t kMeshIndexSize = 4;
constexpr std::uint64_t kMeshTriangleSize = 3 * kMeshIndexSize;

// Where the triangle count stands, and the size of a well-formed file, for these counts.
constexpr std::uint64_t MeshTriangleCountOffset(std::uint64_t vertexCount)
{
    return kMeshCountSize + kMeshVertexSize * vertexCount;
}
constexpr std::uint64_t MeshFileSize(std::uint64_t vertexCount, std::uint64_t triangleCount)
{
    return MeshTriangleCountOffset(vertexCount) + kMeshCountSize + kMeshTriangleSize * triangleCount;
}

// A count or an index at `at`: little-endian whatever the host's byte order, and unaligned.
inline std::uint32_t ReadMeshUint32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The largest vertex and triangle counts: their buffers' byte sizes must fit in glBufferData's
// size parameter, a signed 32-bit integer in a 32-bit process.
constexpr std::uint32_t kLargestMeshBufferSize = 0x7FFFFFFF;
constexpr std::uint32_t kMostMeshVertices = static_cast<std::uint32_t>(kLargestMeshBufferSize / kMeshVertexSize);
constexpr std::uint32_t kMostMeshTriangles = static_cast<std::uint32_t>(kLargestMeshBufferSize / kMeshTriangleSize);

// Each rule the file can break, in the order the checks apply them.
enum class MeshFileCheck
{
    Valid,
    // Fewer than 8 bytes: not even room for the two counts.
    TooShortForCounts,
    // 16 * vertexCount bytes would not fit in a 32-bit process's buffer size.
    TooManyVertices,
    // The file ends before the last vertex is complete.
    EndsInsideVertices,
    // The file ends before the triangle count is complete.
    EndsInsideTriangleCount,
    // 12 * triangleCount bytes would not fit in a 32-bit process's buffer size.
    TooManyTriangles,
    // The file ends before the last index is complete.
    EndsInsideIndices,
    // An index is not less than vertexCount.
    IndexOutOfRange,
};

struct MeshFileCheckResult
{
    MeshFileCheck check = MeshFileCheck::Valid;
    // The counts as far as they were read: vertexCount once the file has 8 bytes,
    // triangleCount once the file reaches past it.
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleCount = 0;
    // Where the vertices and the indices start; meaningful when the file is valid.
    std::size_t vertexDataOffset = 0;
    std::size_t indexDataOffset = 0;
    // The file's length in bytes.
    std::uint64_t fileSize = 0;
    // Where the broken rule applies: the offset of the count that is too large, of the index
    // that is out of range, or of the part that the file ends inside.
    std::uint64_t problemOffset = 0;
    // The index that is out of range.
    std::uint32_t badIndex = 0;
};

// Checks the bytes of a whole file. Reads nothing beyond bytes + size; bytes may be null when
// size is 0.
MeshFileCheckResult CheckMeshFile(const unsigned char* bytes, std::size_t size);

// What is wrong with the file at path, as a report sentence that names the file; empty for a
// valid file.
std::string MeshFileProblemText(const std::string& path, const MeshFileCheckResult& result);
