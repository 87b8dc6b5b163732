#include "MeshReader.h"

#include "FileAccess.h"

#include <cstring>

namespace krvmesh
{
namespace
{
std::uint32_t Uint32At(const std::vector<std::uint8_t>& bytes, std::uint64_t offset)
{
    const std::size_t at = static_cast<std::size_t>(offset);
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::uint64_t offset)
{
    const std::uint32_t bits = Uint32At(bytes, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool TooShort(Failure& failure, const std::string& what, std::uint64_t fileSize, std::uint64_t needed,
              const std::string& forWhat)
{
    return Fail(failure, ExitCode::InvalidInput,
                what + " is not a valid mesh file: it is " + std::to_string(fileSize) + " bytes long, but " + forWhat +
                    " need " + std::to_string(needed));
}
} // namespace

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& what, MeshData& mesh,
                std::uint64_t& ignoredBytes, Failure& failure)
{
    const std::uint64_t size = bytes.size();
    if (size < 8)
    {
        return TooShort(failure, what, size, 8, "its two counts");
    }
    const std::uint64_t vertexCount = Uint32At(bytes, 0);
    const std::uint64_t triangleOffset = 4 + 16 * vertexCount;
    if (size < triangleOffset + 4)
    {
        return TooShort(failure, what, size, triangleOffset + 4,
                        "its " + Counted(vertexCount, "vertex", "vertices") + " and the triangle count");
    }
    const std::uint64_t triangleCount = Uint32At(bytes, triangleOffset);
    const std::uint64_t end = triangleOffset + 4 + 12 * triangleCount;
    if (size < end)
    {
        return TooShort(failure, what, size, end,
                        "its " + Counted(vertexCount, "vertex", "vertices") + " and " +
                            Counted(triangleCount, "triangle", "triangles"));
    }

    mesh.vertices.resize(static_cast<std::size_t>(vertexCount));
    for (std::uint64_t v = 0; v < vertexCount; ++v)
    {
        const std::uint64_t at = 4 + 16 * v;
        MeshVertex& vertex = mesh.vertices[static_cast<std::size_t>(v)];
        vertex.x = FloatAt(bytes, at);
        vertex.y = FloatAt(bytes, at + 4);
        vertex.z = FloatAt(bytes, at + 8);
        vertex.r = bytes[static_cast<std::size_t>(at + 12)];
        vertex.g = bytes[static_cast<std::size_t>(at + 13)];
        vertex.b = bytes[static_cast<std::size_t>(at + 14)];
        vertex.a = bytes[static_cast<std::size_t>(at + 15)];
    }
    mesh.indices.resize(static_cast<std::size_t>(3 * triangleCount));
    for (std::uint64_t i = 0; i < 3 * triangleCount; ++i)
    {
        const std::uint32_t index = Uint32At(bytes, triangleOffset + 4 + 4 * i);
        if (index >= vertexCount)
        {
            return Fail(failure, ExitCode::InvalidInput,
                        what + " is not a valid mesh file: triangle " + std::to_string(i / 3) + " refers to vertex " +
                            std::to_string(index) + ", but the file has only " +
                            Counted(vertexCount, "vertex", "vertices"));
        }
        mesh.indices[static_cast<std::size_t>(i)] = index;
    }
    ignoredBytes = size - end;
    return true;
}

bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(path, bytes, failure) && DecodeMesh(bytes, Quoted(path), mesh, ignoredBytes, failure);
}
} // namespace krvmesh
