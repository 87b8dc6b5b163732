/*
 * Serialises a mesh into .mesh bytes and writes them to a file. EncodeMesh validates the counts
 * and indices before it touches the output buffer, then appends field by field through the
 * little-endian helpers, so neither struct padding nor host byte order reaches the file.
 * WriteMeshFile encodes in memory first, so a mesh that fails the checks never gets as far as the
 * file.
 */
#include "MeshWriter.h"

#include "FileAccess.h"

#include <cstring>

namespace krvmesh
{
namespace
{
void AppendUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((value >> 16) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((value >> 24) & 0xFFu));
}

void AppendFloat(std::vector<std::uint8_t>& bytes, float value)
{
    static_assert(sizeof(float) == sizeof(std::uint32_t), "IEEE-754 single precision floats");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendUint32(bytes, bits);
}

bool CheckIndices(const MeshData& mesh, const std::string& what, Failure& failure)
{
    // TriangleCount() rounds down: 7 indices would be announced as 2 triangles but written as 7
    // values.
    if (mesh.indices.size() % 3 != 0)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(mesh.indices.size()) +
                        " indices, which is not a whole number of triangles");
    }
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
    {
        // Triangles are numbered from 0 in the message, so a bad index at i = 7 belongs to
        // triangle 2.
        if (mesh.indices[i] >= mesh.vertices.size())
        {
            return Fail(failure, ExitCode::InvalidInput,
                        what + ": triangle " + std::to_string(i / 3) + " refers to vertex " +
                            std::to_string(mesh.indices[i]) + ", but there are only " +
                            Counted(mesh.vertices.size(), "vertex", "vertices"));
        }
    }
    return true;
}
} // namespace

bool EncodeMesh(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    // The limits come first because they also guarantee that both counts fit the uint32 casts
    // below.
    if (!CheckMeshLimits(what, mesh.vertices.size(), mesh.TriangleCount(), failure) ||
        !CheckIndices(mesh, what, failure))
    {
        return false;
    }
    bytes.clear();
    // Two 4-byte counts plus the data: 8 vertices and 36 indices need 8 + 128 + 144 = 280 bytes.
    bytes.reserve(8 + 16 * mesh.vertices.size() + 4 * mesh.indices.size());
    AppendUint32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    for (const MeshVertex& vertex : mesh.vertices)
    {
        AppendFloat(bytes, vertex.x);
        AppendFloat(bytes, vertex.y);
        AppendFloat(bytes, vertex.z);
        bytes.push_back(vertex.r);
        bytes.push_back(vertex.g);
        bytes.push_back(vertex.b);
        bytes.push_back(vertex.a);
    }
    AppendUint32(bytes, static_cast<std::uint32_t>(mesh.TriangleCount()));
    for (const std::uint32_t index : mesh.indices)
    {
        AppendUint32(bytes, index);
    }
    return true;
}

bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return EncodeMesh(mesh, "the mesh for " + Quoted(path), bytes, failure) && WriteWholeFile(path, bytes, failure);
}
} // namespace krvmesh
