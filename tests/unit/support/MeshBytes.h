#pragma once

// Builds the bytes of .mesh files for the tests, field by field with the format's own appenders
// (formats/MeshData.h), so that a test can give any counts. The appenders and the writer are
// checked against bytes written out by hand (formats/MeshDataTest.cpp).
#include "formats/MeshData.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mesh_bytes
{
using Bytes = std::vector<unsigned char>;

// Any counts, any vertices and indices: the tests give inconsistent ones on purpose.
inline Bytes Counted(std::uint32_t vertexCount, const std::vector<Vertex>& vertices, std::uint32_t triangleCount,
                     std::initializer_list<std::uint32_t> indices)
{
    Bytes bytes;
    AppendMeshUint32(bytes, vertexCount);
    for (const Vertex& vertex : vertices)
    {
        AppendMeshVertex(bytes, vertex);
    }
    AppendMeshUint32(bytes, triangleCount);
    for (std::uint32_t index : indices)
    {
        AppendMeshUint32(bytes, index);
    }
    return bytes;
}

// A well-formed file: the counts follow from the data.
inline Bytes WellFormed(const std::vector<Vertex>& vertices, std::initializer_list<std::uint32_t> indices)
{
    return Counted(static_cast<std::uint32_t>(vertices.size()), vertices,
                   static_cast<std::uint32_t>(indices.size() / 3), indices);
}

inline Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

inline std::vector<Vertex> Vertices(std::size_t count)
{
    std::vector<Vertex> vertices;
    for (std::size_t index = 0; index < count; ++index)
    {
        const float position = static_cast<float>(index);
        vertices.push_back(
            Vertex{position, position + 0.5f, -position, static_cast<std::uint8_t>(index), 0x80, 0xFE, 0xFF});
    }
    return vertices;
}
} // namespace mesh_bytes
