/*
 * Turns the bytes of a .mesh file into vertices and indices. CheckMeshFile judges the whole buffer
 * first and yields the counts and offsets; the loops that follow do no bounds checks of their own,
 * so they depend on that result. ReadMeshFile decodes only when the file could be read.
 */
#include "MeshReader.h"

#include "FileAccess.h"

#include "graphics/MeshFile.h"

#include <cstring>

namespace krvmesh
{
namespace
{
std::uint32_t Uint32At(const std::uint8_t* at)
{
    // Shifts make the result independent of the host's byte order: bytes 01 02 00 00 give 1 + 2 x
    // 256 = 513.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

float FloatAt(const std::uint8_t* at)
{
    const std::uint32_t bits = Uint32At(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

MeshVertex VertexAt(const std::uint8_t* at)
{
    MeshVertex vertex;
    vertex.x = FloatAt(at);
    vertex.y = FloatAt(at + 4);
    vertex.z = FloatAt(at + 8);
    vertex.r = at[12];
    vertex.g = at[13];
    vertex.b = at[14];
    vertex.a = at[15];
    return vertex;
}
} // namespace

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& path, MeshData& mesh,
                std::uint64_t& ignoredBytes, Failure& failure)
{
    // `mesh` and `ignoredBytes` stay untouched until this check has passed.
    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());
    if (file.check != MeshFileCheck::Valid)
    {
        return Fail(failure, ExitCode::InvalidInput, MeshFileProblemText(path, file));
    }

    // The check has made sure that both parts lie whole inside the bytes and that every index
    // is less than the vertex count.
    mesh.vertices.resize(file.vertexCount);
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        mesh.vertices[v] = VertexAt(bytes.data() + file.vertexDataOffset + 16 * v);
    }
    mesh.indices.resize(std::size_t{3} * file.triangleCount);
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
    {
        mesh.indices[i] = Uint32At(bytes.data() + file.indexDataOffset + 4 * i);
    }
    // For an 11-byte file with both counts 0, the index data starts at byte 8 and 11 - 8 = 3 bytes
    // are ignored.
    ignoredBytes = bytes.size() - (file.indexDataOffset + 4 * mesh.indices.size());
    return true;
}

bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(path, bytes, failure) && DecodeMesh(bytes, path, mesh, ignoredBytes, failure);
}
} // namespace krvmesh
