// Fuzzes CheckMeshFile and MeshFileProblemText: any bytes, checked against the file layout
// read again here, independently of the check. AddressSanitizer catches a read past the bytes.
// The layout's sizes and the count limits come from graphics/MeshFile.h, as the check's do; the
// sizes are pinned to the format's numbers below, so that a changed constant cannot take the
// oracle along with the check.
#include "FuzzContract.h"

#include "graphics/MeshFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
static_assert(kMeshCountSize == 4 && kMeshVertexSize == 16 && kMeshIndexSize == 4 && kMeshTriangleSize == 12,
              "the oracle reads the layout as the format defines it");

struct Input
{
    // Borrowed from the fuzzer's buffer, not copied; valid for the one call.
    const unsigned char* bytes;
    std::size_t size;
};

// Reads four bytes without a check of its own, so callers first establish that offset + 4 is
// within the input.
std::uint32_t LittleEndianAt(Input input, std::uint64_t offset)
{
    std::uint32_t value = 0;
    // Runs from byte 3 down to byte 0, the test coming before the decrement because an unsigned
    // counter cannot go below zero. The bytes 02 01 00 00 give 0x0102, which is 258.
    for (std::uint64_t byte = 4; byte-- > 0;)
    {
        value = value << 8 | input.bytes[offset + byte];
    }
    return value;
}

// With 3 vertices this is 4 + 16 * 3 = 52.
std::uint64_t TriangleCountOffset(std::uint32_t vertexCount)
{
    return kMeshCountSize + kMeshVertexSize * vertexCount;
}

// One past the last index byte: with 3 vertices and 1 triangle, 52 + 4 + 12 = 68.
std::uint64_t IndexDataEnd(std::uint32_t vertexCount, std::uint32_t triangleCount)
{
    return TriangleCountOffset(vertexCount) + kMeshCountSize + kMeshTriangleSize * triangleCount;
}

// True when every index from indexOffset up to (not including) endOffset is a vertex of the mesh.
bool IndicesAreVertices(Input input, std::uint64_t indexOffset, std::uint64_t endOffset, std::uint32_t vertexCount)
{
    // An empty range passes, as in a mesh without triangles. The range must be a multiple of 4
    // bytes and end within the input.
    for (std::uint64_t offset = indexOffset; offset < endOffset; offset += 4)
    {
        if (LittleEndianAt(input, offset) >= vertexCount)
        {
            return false;
        }
    }
    return true;
}

// The order matters: Require aborts on a broken contract, so each length that is checked makes the
// reads after it stay within the input.
void RequireValidMesh(Input input, const MeshFileCheckResult& result)
{
    Require(input.size >= 8, "a valid file holds both counts");
    Require(result.vertexCount == LittleEndianAt(input, 0), "the vertex count is the first word");
    Require(result.vertexCount <= kMostMeshVertices, "a valid file's vertices fit in a vertex buffer");
    Require(result.vertexDataOffset == 4, "the vertices start after the vertex count");
    Require(result.indexDataOffset == TriangleCountOffset(result.vertexCount) + 4,
            "the indices start after the vertices and the triangle count");
    Require(result.indexDataOffset <= input.size, "a valid file holds its triangle count");
    Require(result.triangleCount == LittleEndianAt(input, result.indexDataOffset - 4),
            "the triangle count is the word after the vertices");
    Require(result.triangleCount <= kMostMeshTriangles, "a valid file's triangles fit in an index buffer");
    const std::uint64_t end = IndexDataEnd(result.vertexCount, result.triangleCount);
    // Not an equality: bytes after the last index are allowed.
    Require(end <= input.size, "a valid file holds all its indices");
    Require(IndicesAreVertices(input, result.indexDataOffset, end, result.vertexCount),
            "every index of a valid file is below the vertex count");
}

// A file that the check refuses: the rule it names is broken where it says, and every rule
// that comes before it holds.
void RequireBrokenRule(Input input, const MeshFileCheckResult& result)
{
    // The branches follow the order in which the rules apply. A branch that is passed over is
    // followed by a Require that its rule holds, so a check that names a later rule while an
    // earlier one is broken is caught, and the reads further down can rely on the sizes.
    if (result.check == MeshFileCheck::TooShortForCounts)
    {
        Require(input.size < 8, "only a file shorter than 8 bytes is too short for the counts");
        // No count is compared here, since the file may be too short to hold one.
        return;
    }
    Require(input.size >= 8, "a file of 8 bytes or more has room for the counts");
    Require(result.vertexCount == LittleEndianAt(input, 0), "the vertex count is the first word");
    if (result.check == MeshFileCheck::TooManyVertices)
    {
        Require(result.vertexCount > kMostMeshVertices, "too many vertices means more than fit in a buffer");
        Require(result.problemOffset == 0, "the vertex count is at byte 0");
        return;
    }
    Require(result.vertexCount <= kMostMeshVertices, "a vertex count that fits passes");
    const std::uint64_t triangleCountOffset = TriangleCountOffset(result.vertexCount);
    if (result.check == MeshFileCheck::EndsInsideVertices)
    {
        Require(input.size < triangleCountOffset, "the file ends before its last vertex");
        // The offset is where the data would have ended, not where the file does: a file of 40
        // bytes with 3 vertices reports 52.
        Require(result.problemOffset == triangleCountOffset, "the vertices run to the triangle count");
        return;
    }
    Require(input.size >= triangleCountOffset, "a file that holds its vertices passes");
    if (result.check == MeshFileCheck::EndsInsideTriangleCount)
    {
        // With 3 vertices, these are the sizes 52 to 55.
        Require(input.size < triangleCountOffset + 4, "the file ends inside the triangle count");
        Require(result.problemOffset == triangleCountOffset + 4, "the triangle count is 4 bytes");
        return;
    }
    Require(input.size >= triangleCountOffset + 4, "a file that holds its triangle count passes");
    Require(result.triangleCount == LittleEndianAt(input, triangleCountOffset), "the triangle count is read");
    if (result.check == MeshFileCheck::TooManyTriangles)
    {
        Require(result.triangleCount > kMostMeshTriangles, "too many triangles means more than fit in a buffer");
        Require(result.problemOffset == triangleCountOffset, "the problem is at the triangle count");
        return;
    }
    Require(result.triangleCount <= kMostMeshTriangles, "a triangle count that fits passes");
    const std::uint64_t end = IndexDataEnd(result.vertexCount, result.triangleCount);
    if (result.check == MeshFileCheck::EndsInsideIndices)
    {
        Require(input.size < end, "the file ends before its last index");
        Require(result.problemOffset == end, "the indices run to the end of the last triangle");
        return;
    }
    Require(input.size >= end, "a file that holds its indices passes");
    // IndexOutOfRange is the one refusal left, so any other value that gets here, Valid included,
    // breaks the contract.
    Require(result.check == MeshFileCheck::IndexOutOfRange, "the check names one of its rules");
    const std::uint64_t firstIndex = triangleCountOffset + 4;
    // With 3 vertices and 1 triangle the allowed offsets are 56, 60 and 64. This must hold before
    // the next check reads at that offset.
    Require(result.problemOffset >= firstIndex && result.problemOffset < end &&
                (result.problemOffset - firstIndex) % 4 == 0,
            "the index out of range is one of the file's indices");
    Require(result.badIndex == LittleEndianAt(input, result.problemOffset), "the index named is the one read");
    Require(result.badIndex >= result.vertexCount, "the index named is not a vertex");
    // The offset serves as the exclusive end of the range, so the indices before it are checked
    // and the bad one is not.
    Require(IndicesAreVertices(input, firstIndex, result.problemOffset, result.vertexCount),
            "the index named is the first that is out of range");
}

void RequireReportSentence(const MeshFileCheckResult& result)
{
    const std::string text = MeshFileProblemText("fuzz.mesh", result);
    if (result.check == MeshFileCheck::Valid)
    {
        Require(text.empty(), "a valid file has no report");
        return;
    }
    // rfind with position 0 matches at the very start or not at all, which makes it a prefix test.
    Require(text.rfind("The mesh file \"fuzz.mesh\" ", 0) == 0, "the report names the file first");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input{data, size};
    const MeshFileCheckResult result = CheckMeshFile(data, size);

    Require(result.fileSize == size, "the result carries the file's size");
    if (result.check == MeshFileCheck::Valid)
    {
        RequireValidMesh(input, result);
    }
    else
    {
        RequireBrokenRule(input, result);
    }
    RequireReportSentence(result);
    return 0;
}
