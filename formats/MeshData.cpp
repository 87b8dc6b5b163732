#include "formats/MeshData.h"

#include <cstring>

namespace
{
static_assert(sizeof(float) == sizeof(std::uint32_t), "IEEE-754 single-precision floats");

void AppendFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendMeshUint32(bytes, bits);
}

float ReadFloat(const std::uint8_t* at)
{
    const std::uint32_t bits = ReadMeshUint32(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Vertex ReadVertex(const std::uint8_t* at)
{
    Vertex vertex;
    vertex.x = ReadFloat(at);
    vertex.y = ReadFloat(at + 4);
    vertex.z = ReadFloat(at + 8);
    vertex.r = at[12];
    vertex.g = at[13];
    vertex.b = at[14];
    vertex.a = at[15];
    return vertex;
}

MeshDataCheckResult Broken(MeshDataCheck check, std::size_t badIndexPosition = 0)
{
    MeshDataCheckResult result;
    result.check = check;
    result.badIndexPosition = badIndexPosition;
    return result;
}
} // namespace

MeshDataCheckResult CheckMeshData(const MeshData& mesh)
{
    if (mesh.vertices.size() > kMostMeshVertices)
    {
        return Broken(MeshDataCheck::TooManyVertices);
    }
    if (mesh.TriangleCount() > kMostMeshTriangles)
    {
        return Broken(MeshDataCheck::TooManyTriangles);
    }
    if (mesh.indices.size() % 3 != 0)
    {
        return Broken(MeshDataCheck::PartialTriangle);
    }
    for (std::size_t position = 0; position < mesh.indices.size(); ++position)
    {
        if (mesh.indices[position] >= mesh.vertices.size())
        {
            return Broken(MeshDataCheck::IndexOutOfRange, position);
        }
    }
    return MeshDataCheckResult();
}

std::vector<std::uint8_t> EncodeMeshFile(const MeshData& mesh)
{
    const std::size_t triangleCount = mesh.TriangleCount();
    std::vector<std::uint8_t> bytes;
    // Only a hint: the vertices and indices are in memory already, so their file fits the
    // address space but for the counts' 8 bytes.
    bytes.reserve(static_cast<std::size_t>(MeshFileSize(mesh.vertices.size(), triangleCount)));
    AppendMeshUint32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    for (const Vertex& vertex : mesh.vertices)
    {
        AppendMeshVertex(bytes, vertex);
    }
    AppendMeshUint32(bytes, static_cast<std::uint32_t>(triangleCount));
    for (std::size_t position = 0; position < 3 * triangleCount; ++position)
    {
        AppendMeshUint32(bytes, mesh.indices[position]);
    }
    return bytes;
}

void AppendMeshUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendMeshVertex(std::vector<std::uint8_t>& bytes, const Vertex& vertex)
{
    AppendFloat(bytes, vertex.x);
    AppendFloat(bytes, vertex.y);
    AppendFloat(bytes, vertex.z);
    bytes.insert(bytes.end(), {vertex.r, vertex.g, vertex.b, vertex.a});
}

MeshData DecodeMeshFile(const std::uint8_t* bytes, const MeshFileCheckResult& file)
{
    // The check has made sure that both parts lie whole inside the bytes.
    MeshData mesh;
    mesh.vertices.resize(file.vertexCount);
    const std::uint8_t* vertex = bytes + file.vertexDataOffset;
    for (Vertex& decoded : mesh.vertices)
    {
        decoded = ReadVertex(vertex);
        vertex += sizeof(Vertex);
    }
    mesh.indices.resize(std::size_t{3} * file.triangleCount);
    const std::uint8_t* index = bytes + file.indexDataOffset;
    for (std::uint32_t& decoded : mesh.indices)
    {
        decoded = ReadMeshUint32(index);
        index += sizeof(std::uint32_t);
    }
    return mesh;
}
