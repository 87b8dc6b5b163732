// Fuzzes the .mesh format's one writer and reader (EncodeMeshFile and DecodeMeshFile,
// formats/MeshData.cpp) both ways, each input taken once as a file and once as a mesh:
// - a file that CheckMeshFile accepts reads as a mesh that CheckMeshData accepts, and writing
//   that mesh gives the file's bytes again, but for the ignored bytes after the last index;
// - a mesh that CheckMeshData accepts is written as a file that CheckMeshFile accepts and that
//   reads as the same mesh, bit for bit (NaN payloads included); one that it refuses for an index
//   out of range is written as a file refused for the same index.
#include "FuzzContract.h"

#include "formats/MeshData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void RequireFileRoundTrip(const std::uint8_t* data, std::size_t size)
{
    const MeshFileCheckResult file = CheckMeshFile(data, size);
    if (file.check != MeshFileCheck::Valid)
    {
        return;
    }
    const MeshData mesh = DecodeMeshFile(data, file);
    Require(mesh.vertices.size() == file.vertexCount && mesh.indices.size() == std::size_t{3} * file.triangleCount,
            "the reader reads the counts of the file");
    Require(CheckMeshData(mesh).check == MeshDataCheck::Valid, "a mesh read from a valid file is valid");
    const std::vector<std::uint8_t> bytes = EncodeMeshFile(mesh);
    Require(bytes.size() == MeshFileSize(file.vertexCount, file.triangleCount) && bytes.size() <= size,
            "the writer writes the layout of the counts");
    Require(std::memcmp(bytes.data(), data, bytes.size()) == 0,
            "the writer writes the bytes read, up to the ignored tail");
}

// A mesh made from the input: its first byte is the vertex count; the second says whether the
// indices are single bytes (even) or little-endian uint32s (odd); then 16 bytes per vertex, its
// three floats bit for bit and its four colour bytes; then the indices, up to the end, so that
// the last triangle may be partial.
MeshData MeshOfBytes(const std::uint8_t* data, std::size_t size)
{
    MeshData mesh;
    if (size < 2)
    {
        return mesh;
    }
    const std::size_t wanted = data[0];
    const std::size_t indexSize = (data[1] & 1) != 0 ? 4 : 1;
    std::size_t at = 2;
    for (std::size_t vertex = 0; vertex < wanted && at + sizeof(Vertex) <= size; ++vertex, at += sizeof(Vertex))
    {
        Vertex decoded;
        std::memcpy(&decoded.x, data + at, 4);
        std::memcpy(&decoded.y, data + at + 4, 4);
        std::memcpy(&decoded.z, data + at + 8, 4);
        decoded.r = data[at + 12];
        decoded.g = data[at + 13];
        decoded.b = data[at + 14];
        decoded.a = data[at + 15];
        mesh.vertices.push_back(decoded);
    }
    for (; at + indexSize <= size; at += indexSize)
    {
        mesh.indices.push_back(indexSize == 4 ? ReadMeshUint32(data + at) : data[at]);
    }
    return mesh;
}

bool SameBits(const void* first, const void* second, std::size_t bytes)
{
    return bytes == 0 || std::memcmp(first, second, bytes) == 0;
}

void RequireMeshRoundTrip(const MeshData& mesh)
{
    const MeshDataCheckResult check = CheckMeshData(mesh);
    const std::vector<std::uint8_t> bytes = EncodeMeshFile(mesh);
    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());
    Require(bytes.size() == MeshFileSize(mesh.vertices.size(), mesh.TriangleCount()),
            "the writer writes the counts, the vertices and the whole triangles");
    switch (check.check)
    {
    case MeshDataCheck::Valid:
    {
        Require(file.check == MeshFileCheck::Valid, "a valid mesh is written as a valid file");
        const MeshData read = DecodeMeshFile(bytes.data(), file);
        Require(read.vertices.size() == mesh.vertices.size() &&
                    SameBits(read.vertices.data(), mesh.vertices.data(), sizeof(Vertex) * mesh.vertices.size()),
                "the vertices read are the ones written, bit for bit");
        Require(read.indices == mesh.indices, "the indices read are the ones written");
        return;
    }
    case MeshDataCheck::IndexOutOfRange:
        Require(file.check == MeshFileCheck::IndexOutOfRange &&
                    file.problemOffset == MeshTriangleCountOffset(mesh.vertices.size()) + kMeshCountSize +
                                              kMeshIndexSize * check.badIndexPosition &&
                    file.badIndex == mesh.indices[check.badIndexPosition],
                "an index out of range is refused in the file where it was written");
        return;
    case MeshDataCheck::PartialTriangle:
        Require(mesh.indices.size() % 3 != 0, "a partial triangle is one of up to two indices left over");
        Require(file.check != MeshFileCheck::Valid ||
                    std::equal(mesh.indices.begin(), mesh.indices.begin() + std::ptrdiff_t(3 * mesh.TriangleCount()),
                               DecodeMeshFile(bytes.data(), file).indices.begin()),
                "the whole triangles are written and the indices left over are not");
        return;
    case MeshDataCheck::TooManyVertices:
    case MeshDataCheck::TooManyTriangles:
        break;
    }
    Require(false, "a mesh of a few kilobytes is within the format's limits");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RequireFileRoundTrip(data, size);
    RequireMeshRoundTrip(MeshOfBytes(data, size));
    return 0;
}
