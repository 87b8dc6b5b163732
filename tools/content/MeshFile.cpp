#include "MeshFile.h"

#include <cstring>
#include <limits>
#include <utility>

namespace content
{
namespace
{
void AppendUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value, "a float is 32 bits");
    std::memcpy(&bits, &value, sizeof bits);
    AppendUint32(bytes, bits);
}

std::uint32_t ReadUint32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int byte = 3; byte >= 0; --byte)
    {
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(byte)];
    }
    return value;
}

float ReadFloat(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    const std::uint32_t bits = ReadUint32(bytes, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IndicesAreInRange(const std::vector<Triangle>& triangles, std::size_t vertexCount)
{
    for (const Triangle& triangle : triangles)
    {
        for (const std::uint32_t index : triangle)
        {
            if (index >= vertexCount)
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error)
{
    constexpr std::size_t kMostCounted = std::numeric_limits<std::uint32_t>::max();
    if (mesh.vertices.size() > kMostCounted || mesh.triangles.size() > kMostCounted)
    {
        error = "the mesh has more vertices or triangles than a 32-bit count holds";
        return false;
    }
    if (!IndicesAreInRange(mesh.triangles, mesh.vertices.size()))
    {
        error = "a triangle refers to a vertex that the mesh does not have";
        return false;
    }

    bytes.clear();
    bytes.reserve(kMeshHeaderBytes + kMeshVertexBytes * mesh.vertices.size() +
                  kMeshTriangleBytes * mesh.triangles.size());
    AppendUint32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    for (const MeshVertex& vertex : mesh.vertices)
    {
        AppendFloat(bytes, vertex.x);
        AppendFloat(bytes, vertex.y);
        AppendFloat(bytes, vertex.z);
        bytes.insert(bytes.end(), {vertex.r, vertex.g, vertex.b, vertex.a});
    }
    AppendUint32(bytes, static_cast<std::uint32_t>(mesh.triangles.size()));
    for (const Triangle& triangle : mesh.triangles)
    {
        for (const std::uint32_t index : triangle)
        {
            AppendUint32(bytes, index);
        }
    }
    return true;
}

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& mesh, std::string& error)
{
    // 64-bit sums, so that no count can wrap them.
    const std::uint64_t size = bytes.size();
    if (size < kMeshHeaderBytes)
    {
        error = "the mesh file is shorter than its two counts";
        return false;
    }
    const std::uint32_t vertexCount = ReadUint32(bytes, 0);
    const std::uint64_t verticesEnd = 4 + std::uint64_t{kMeshVertexBytes} * vertexCount;
    if (size < verticesEnd + 4)
    {
        error = "the mesh file ends before its triangle count";
        return false;
    }
    const std::uint32_t triangleCount = ReadUint32(bytes, static_cast<std::size_t>(verticesEnd));
    if (size < verticesEnd + 4 + std::uint64_t{kMeshTriangleBytes} * triangleCount)
    {
        error = "the mesh file ends inside its indices";
        return false;
    }

    MeshData decoded;
    decoded.vertices.resize(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v)
    {
        const std::size_t offset = 4 + kMeshVertexBytes * v;
        MeshVertex& vertex = decoded.vertices[v];
        vertex.x = ReadFloat(bytes, offset);
        vertex.y = ReadFloat(bytes, offset + 4);
        vertex.z = ReadFloat(bytes, offset + 8);
        vertex.r = bytes[offset + 12];
        vertex.g = bytes[offset + 13];
        vertex.b = bytes[offset + 14];
        vertex.a = bytes[offset + 15];
    }
    decoded.triangles.resize(triangleCount);
    const std::size_t indicesStart = static_cast<std::size_t>(verticesEnd) + 4;
    for (std::size_t t = 0; t < triangleCount; ++t)
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            decoded.triangles[t][corner] = ReadUint32(bytes, indicesStart + kMeshTriangleBytes * t + 4 * corner);
        }
    }
    if (!IndicesAreInRange(decoded.triangles, vertexCount))
    {
        error = "a triangle of the mesh file refers to a vertex that the file does not hold";
        return false;
    }
    mesh = std::move(decoded);
    return true;
}
} // namespace content
