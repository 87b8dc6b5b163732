/*
 * Converts meshes to and from the bytes of a .mesh file, field by field, so that neither struct
 * padding nor the host's byte order reaches the file. Both directions validate first and touch
 * their output only once the input has passed, so a refusal changes nothing but error. The read
 * helpers do no bounds checks of their own; decoding relies on the counts and offsets that the
 * file check hands back.
 */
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
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value, "a float is 32 bits");
    // The bit pattern is copied, not the value converted, so a float comes back from the file
    // exactly.
    std::memcpy(&bits, &value, sizeof bits);
    AppendUint32(bytes, bits);
}

std::uint32_t ReadUint32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, the last of the four, and shifts it up as the lower ones join:
    // 04 03 02 01 gives 0x01020304. The caller must make sure that offset + 3 lies inside bytes.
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
            // An index equal to the count is already out of range: 4 vertices allow 0 to 3.
            // Without vertices every index fails, while a mesh without triangles passes.
            if (index >= vertexCount)
            {
                return false;
            }
        }
    }
    return true;
}
// The broken rule in the tools' short words; the rules themselves are the program's own.
const char* BrokenRuleText(MeshFileCheck check)
{
    switch (check)
    {
    case MeshFileCheck::Valid:
        break;
    case MeshFileCheck::TooShortForCounts:
        return "the mesh file is shorter than its two counts";
    case MeshFileCheck::TooManyVertices:
        return "the mesh file counts more vertices than a vertex buffer holds";
    // In both cases the file has no complete triangle count, so they share one text.
    case MeshFileCheck::EndsInsideVertices:
    case MeshFileCheck::EndsInsideTriangleCount:
        return "the mesh file ends before its triangle count";
    case MeshFileCheck::TooManyTriangles:
        return "the mesh file counts more triangles than an index buffer holds";
    case MeshFileCheck::EndsInsideIndices:
        return "the mesh file ends inside its indices";
    case MeshFileCheck::IndexOutOfRange:
        return "a triangle of the mesh file refers to a vertex that the file does not hold";
    }
    return "the mesh file breaks a rule that this tool does not know";
}
} // namespace

bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error)
{
    // The program refuses counts whose buffers it could not allocate, so none is written.
    if (mesh.vertices.size() > kMostMeshVertices || mesh.triangles.size() > kMostMeshTriangles)
    {
        error = "the mesh has more vertices or triangles than the program's buffers hold";
        return false;
    }
    if (!IndicesAreInRange(mesh.triangles, mesh.vertices.size()))
    {
        error = "a triangle refers to a vertex that the mesh does not have";
        return false;
    }

    bytes.clear();
    // The exact final size, so the appends below never reallocate: 4 vertices and 2 triangles take
    // 8 + 64 + 24 = 96 bytes.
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
    // Must come before any read: the loops below index bytes with these counts and offsets
    // unguarded.
    const MeshFileCheckResult check = CheckMeshFile(bytes.data(), bytes.size());
    if (check.check != MeshFileCheck::Valid)
    {
        error = BrokenRuleText(check.check);
        return false;
    }

    // Filled on the side and moved into mesh at the end, so that mesh keeps its old contents if an
    // allocation throws.
    MeshData decoded;
    decoded.vertices.resize(check.vertexCount);
    for (std::size_t v = 0; v < check.vertexCount; ++v)
    {
        // Vertex 2 starts 32 bytes into the vertex data; its floats lie at 0, 4 and 8 from there,
        // its colour bytes at 12 to 15.
        const std::size_t offset = check.vertexDataOffset + kMeshVertexBytes * v;
        MeshVertex& vertex = decoded.vertices[v];
        vertex.x = ReadFloat(bytes, offset);
        vertex.y = ReadFloat(bytes, offset + 4);
        vertex.z = ReadFloat(bytes, offset + 8);
        vertex.r = bytes[offset + 12];
        vertex.g = bytes[offset + 13];
        vertex.b = bytes[offset + 14];
        vertex.a = bytes[offset + 15];
    }
    decoded.triangles.resize(check.triangleCount);
    for (std::size_t t = 0; t < check.triangleCount; ++t)
    {
        for (std::size_t corner = 0; corner < 3; ++corner)
        {
            // Corner 2 of triangle 1 lies 12 + 8 = 20 bytes into the index data.
            decoded.triangles[t][corner] =
                ReadUint32(bytes, check.indexDataOffset + kMeshTriangleBytes * t + 4 * corner);
        }
    }
    mesh = std::move(decoded);
    return true;
}

} // namespace content
