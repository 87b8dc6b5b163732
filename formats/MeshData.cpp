/*
 * Checks a triangle mesh against the rules of the .mesh format and converts it to and from the
 * file's bytes. On the way out, the counts and then the indices are checked, and only a valid mesh
 * is encoded; on the way in, the file check runs first and its result, with counts and offsets,
 * steers the decoding. The unchecked encoder and decoder can be called directly, and then the
 * caller answers for those checks. Numbers wider than a byte pass through one pair of
 * little-endian helpers, so both directions agree on byte order.
 */
#include "formats/MeshData.h"

#include "diagnostics/FailureTexts.h"

#include <cstring>

namespace
{
// The float helpers copy a float's bits to and from a uint32 with memcpy, which needs the two
// sizes to be equal.
static_assert(sizeof(float) == sizeof(std::uint32_t), "IEEE-754 single-precision floats");

// Going through the integer's value leaves the byte order to AppendMeshUint32: 1.0f has the bits
// 0x3F800000 and is written as 00 00 80 3F.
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

// Reads exactly 16 bytes: three floats at offsets 0, 4 and 8, then one byte per colour channel.
// The order must match AppendMeshVertex.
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

// Works on a copy of the result, so the counts filled in so far go along with the broken rule and
// the problem text can quote them.
MeshDataCheckResult Broken(MeshDataCheckResult result, MeshDataCheck check)
{
    result.check = check;
    return result;
}

// The first index that is not less than the vertex count, as a broken result, or the valid
// result when there is none.
MeshDataCheckResult CheckIndices(MeshDataCheckResult result, const std::vector<std::uint32_t>& indices)
{
    // Relies on vertexCount being set already. With no vertices the first index fails, while an
    // empty index list passes.
    for (std::size_t position = 0; position < indices.size(); ++position)
    {
        if (indices[position] >= result.vertexCount)
        {
            result.badIndexPosition = position;
            result.badIndex = indices[position];
            return Broken(result, MeshDataCheck::IndexOutOfRange);
        }
    }
    return result;
}
} // namespace

MeshDataCheckResult CheckMeshCounts(std::uint64_t vertexCount, std::uint64_t triangleCount)
{
    MeshDataCheckResult result;
    result.vertexCount = vertexCount;
    result.triangleCount = triangleCount;
    result.indexCount = 3 * triangleCount;
    if (vertexCount > kMostMeshVertices)
    {
        return Broken(result, MeshDataCheck::TooManyVertices);
    }
    if (triangleCount > kMostMeshTriangles)
    {
        return Broken(result, MeshDataCheck::TooManyTriangles);
    }
    return result;
}

MeshDataCheckResult CheckMeshData(const MeshData& mesh)
{
    MeshDataCheckResult result = CheckMeshCounts(mesh.vertices.size(), mesh.TriangleCount());
    // CheckMeshCounts derived this as three times the whole triangles, which would hide a
    // remainder. With 7 indices it gives 2 triangles and 6 indices; putting the real 7 back lets
    // the test below find the 1 left over.
    result.indexCount = mesh.indices.size();
    if (result.check != MeshDataCheck::Valid)
    {
        return result;
    }
    if (result.indexCount % 3 != 0)
    {
        return Broken(result, MeshDataCheck::PartialTriangle);
    }
    return CheckIndices(result, mesh.indices);
}

std::string MeshDataProblemText(const std::string& what, const MeshDataCheckResult& result)
{
    switch (result.check)
    {
    case MeshDataCheck::Valid:
        return std::string();
    case MeshDataCheck::TooManyVertices:
        return what + " has " + std::to_string(result.vertexCount) + " vertices; a .mesh file holds at most " +
               std::to_string(kMostMeshVertices);
    case MeshDataCheck::TooManyTriangles:
        return what + " has " + std::to_string(result.triangleCount) + " triangles; a .mesh file holds at most " +
               std::to_string(kMostMeshTriangles);
    case MeshDataCheck::PartialTriangle:
        return what + " has " + std::to_string(result.indexCount) +
               " indices, which is not a whole number of triangles";
    case MeshDataCheck::IndexOutOfRange:
        // Triangles are numbered from 0: a bad index at position 7 belongs to triangle 2, which
        // holds positions 6 to 8.
        return what + " has a vertex index out of range: triangle " + std::to_string(result.badIndexPosition / 3) +
               " refers to vertex " + std::to_string(result.badIndex) + ", but the mesh has " +
               (result.vertexCount == 0 ? std::string("no vertices")
                                        : "only " + Counted(result.vertexCount, "vertex", "vertices"));
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return what + " breaks a rule that this tool does not know";
}

std::vector<std::uint8_t> EncodeMeshFile(const MeshData& mesh)
{
    const std::size_t triangleCount = mesh.TriangleCount();
    std::vector<std::uint8_t> bytes;
    // Only a hint: the vertices and indices are in memory already, so their file fits the
    // address space but for the counts' 8 bytes.
    bytes.reserve(static_cast<std::size_t>(MeshFileSize(mesh.vertices.size(), triangleCount)));
    // The file keeps counts in 32 bits, and the cast would drop the high bits of a larger one, so
    // the count limits have to be checked before.
    AppendMeshUint32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    for (const Vertex& vertex : mesh.vertices)
    {
        AppendMeshVertex(bytes, vertex);
    }
    AppendMeshUint32(bytes, static_cast<std::uint32_t>(triangleCount));
    // Stops after the last whole triangle, so that the indices written agree with the count before
    // them: of 7 indices, 6 are written.
    for (std::size_t position = 0; position < 3 * triangleCount; ++position)
    {
        AppendMeshUint32(bytes, mesh.indices[position]);
    }
    return bytes;
}

bool EncodeCheckedMeshFile(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes,
                           std::string* errorMessage)
{
    const MeshDataCheckResult check = CheckMeshData(mesh);
    if (check.check != MeshDataCheck::Valid)
    {
        if (errorMessage != nullptr)
        {
            *errorMessage = MeshDataProblemText(what, check);
        }
        return false;
    }
    bytes = EncodeMeshFile(mesh);
    return true;
}

bool DecodeCheckedMeshFile(const std::uint8_t* bytes, std::size_t size, const std::string& path, MeshData& mesh,
                           std::string* errorMessage, std::uint64_t* ignoredBytes)
{
    const MeshFileCheckResult check = CheckMeshFile(bytes, size);
    if (check.check != MeshFileCheck::Valid)
    {
        if (errorMessage != nullptr)
        {
            *errorMessage = MeshFileProblemText(path, check);
        }
        return false;
    }
    mesh = DecodeMeshFile(bytes, check);
    // A valid check means the counted parts fit in `size`, so the subtraction cannot wrap. Three
    // vertices and one triangle take 8 + 48 + 12 = 68 bytes; a file of 70 has 2 ignored.
    if (ignoredBytes != nullptr)
    {
        *ignoredBytes = size - MeshFileSize(check.vertexCount, check.triangleCount);
    }
    return true;
}

void AppendMeshUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    // Lowest byte first, the cast keeping the low 8 bits of each shift: 0x00000102 becomes 02 01
    // 00 00.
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
        // The step through the file is the size of the struct in memory, so Vertex must stay at
        // the 16 bytes that ReadVertex takes.
        vertex += sizeof(Vertex);
    }
    // The size_t operand makes the product at least that wide, rather than only as wide as the
    // count's own type.
    mesh.indices.resize(std::size_t{3} * file.triangleCount);
    const std::uint8_t* index = bytes + file.indexDataOffset;
    for (std::uint32_t& decoded : mesh.indices)
    {
        decoded = ReadMeshUint32(index);
        index += sizeof(std::uint32_t);
    }
    return mesh;
}
