/*
 * Checks the bytes of a mesh file from front to back and, as a separate step, words what was found
 * wrong. CheckMeshFile passes one result value along: it proves that the bytes a read needs lie
 * inside the file before reading them, and the first broken rule ends the check through Broken.
 * Once the layout holds, CheckIndices goes through the indices. MeshFileProblemText needs only
 * that result and the path, not the bytes, so its numbers are the ones the check stored. No state
 * is kept between calls.
 */
#include "graphics/MeshFile.h"

#include "diagnostics/FailureTexts.h"

namespace
{
// Takes the result by value and returns it, so the file size and the counts read so far travel on
// with the failure for the text to quote.
MeshFileCheckResult Broken(MeshFileCheckResult result, MeshFileCheck check, std::uint64_t problemOffset)
{
    result.check = check;
    result.problemOffset = problemOffset;
    return result;
}

// The first index that is not less than the vertex count, as a broken result, or the valid
// result when there is none.
MeshFileCheckResult CheckIndices(MeshFileCheckResult result, const unsigned char* indices)
{
    const std::uint64_t indexCount = std::uint64_t{3} * result.triangleCount;
    for (std::uint64_t index = 0; index < indexCount; ++index)
    {
        const std::uint64_t offset = index * kMeshIndexSize;
        const std::uint32_t value = ReadMeshUint32(indices + offset);
        // With 3 vertices, an index of 3 is already out of range. With no vertices every index
        // fails, so such a mesh passes only without triangles.
        if (value >= result.vertexCount)
        {
            result.badIndex = value;
            return Broken(result, MeshFileCheck::IndexOutOfRange, result.indexDataOffset + offset);
        }
    }
    return result;
}

} // namespace

MeshFileCheckResult CheckMeshFile(const unsigned char* bytes, std::size_t size)
{
    // Every offset and length is formed in 64 bits, so no count read from the file can wrap it.
    MeshFileCheckResult result;
    result.fileSize = size;
    // Comes before the first read, which is what allows null bytes with size 0. Eight bytes are
    // also the smallest valid file: both counts zero.
    if (result.fileSize < 2 * kMeshCountSize)
    {
        return Broken(result, MeshFileCheck::TooShortForCounts, 2 * kMeshCountSize);
    }

    result.vertexCount = ReadMeshUint32(bytes);
    // Tested before the length, so an absurd count is reported as too large and not as a file cut
    // short.
    if (result.vertexCount > kMostMeshVertices)
    {
        return Broken(result, MeshFileCheck::TooManyVertices, 0);
    }
    const std::uint64_t triangleCountOffset = MeshTriangleCountOffset(result.vertexCount);
    // With 2 vertices this offset is 4 + 32 = 36: a file of 35 bytes ends inside the vertices, one
    // of 36 to 39 bytes inside the triangle count, and 40 bytes are enough to read that count.
    if (result.fileSize < triangleCountOffset)
    {
        return Broken(result, MeshFileCheck::EndsInsideVertices, triangleCountOffset);
    }
    const std::uint64_t indexDataOffset = triangleCountOffset + kMeshCountSize;
    if (result.fileSize < indexDataOffset)
    {
        return Broken(result, MeshFileCheck::EndsInsideTriangleCount, indexDataOffset);
    }

    // Both offsets lie inside the file now, so they fit in its size type.
    result.vertexDataOffset = static_cast<std::size_t>(kMeshCountSize);
    result.indexDataOffset = static_cast<std::size_t>(indexDataOffset);
    result.triangleCount = ReadMeshUint32(bytes + triangleCountOffset);
    if (result.triangleCount > kMostMeshTriangles)
    {
        return Broken(result, MeshFileCheck::TooManyTriangles, triangleCountOffset);
    }
    // With 2 vertices and 1 triangle this is 40 + 12 = 52, the shortest length that passes.
    const std::uint64_t indexDataEnd = MeshFileSize(result.vertexCount, result.triangleCount);
    if (result.fileSize < indexDataEnd)
    {
        return Broken(result, MeshFileCheck::EndsInsideIndices, indexDataEnd);
    }

    return CheckIndices(result, bytes + result.indexDataOffset);
}

std::string MeshFileProblemText(const std::string& path, const MeshFileCheckResult& result)
{
    const std::string file = "The mesh file " + Quoted(path);
    const std::string end = std::to_string(result.fileSize);
    const std::string problemOffset = std::to_string(result.problemOffset);
    switch (result.check)
    {
    case MeshFileCheck::Valid:
        return std::string();
    case MeshFileCheck::TooShortForCounts:
        return file + " is too short for its vertex and triangle counts: it ends at byte " + end +
               ", and the counts need " + problemOffset + " bytes";
    case MeshFileCheck::TooManyVertices:
        return file + " has too many vertices: the count at byte " + problemOffset + " is " +
               std::to_string(result.vertexCount) + ", more than the " + std::to_string(kMostMeshVertices) +
               " that fit in a vertex buffer";
    case MeshFileCheck::EndsInsideVertices:
        return file + " is too short for its " + Counted(result.vertexCount, "vertex", "vertices") +
               ": it ends at byte " + end + " inside the vertex data, which runs to byte " + problemOffset;
    case MeshFileCheck::EndsInsideTriangleCount:
        return file + " is too short for its triangle count: it ends at byte " + end + ", and the count runs to byte " +
               problemOffset;
    case MeshFileCheck::TooManyTriangles:
        return file + " has too many triangles: the count at byte " + problemOffset + " is " +
               std::to_string(result.triangleCount) + ", more than the " + std::to_string(kMostMeshTriangles) +
               " that fit in an index buffer";
    case MeshFileCheck::EndsInsideIndices:
        return file + " is too short for its " + Counted(result.triangleCount, "triangle", "triangles") +
               ": it ends at byte " + end + " inside the index data, which runs to byte " + problemOffset;
    case MeshFileCheck::IndexOutOfRange:
        return file + " has a vertex index out of range: the index at byte " + problemOffset + " is " +
               std::to_string(result.badIndex) + ", but the mesh has " +
               (result.vertexCount == 0 ? std::string("no vertices")
                                        : "only " + Counted(result.vertexCount, "vertex", "vertices"));
    }
    // Reached only when the check holds a value outside the enumerators, since each case above
    // returns.
    return file + " breaks a rule that this program does not know";
}
