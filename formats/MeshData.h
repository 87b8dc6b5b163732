#pragma once

// A mesh in memory as the tools make, change, write and read it, and the .mesh bytes of it both
// ways: the one writer and reader of the format that graphics/MeshFile.h lays out and checks.
// Standard C++ only. The program itself does not link it: it reads a file in place and hands the
// bytes to the GPU (graphics/Mesh.cpp).
//
// A refusal is handed back as the program's own checks hand theirs back, through a last
// `std::string* errorMessage` (diagnostics/FailureTexts.h), not as the host tools' Failure with an
// exit code (tools/common/Failure.h): the library sits below the tools, beside the checks it
// reads through, and the program's tests and the fuzz targets link it without the tools' layer;
// and whose fault a refused mesh is depends on where it came from (a user's model, or the content
// tool's compiled-in parameters), which only the caller knows, so the caller picks the exit code.
#include "graphics/MeshFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A triangle list: three indices per triangle, counter-clockwise corners seen from the front.
struct MeshData
{
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }
};

// Each rule a mesh in memory can break, in the order the check applies them: the program would
// refuse a file written from a mesh that breaks one.
enum class MeshDataCheck
{
    Valid,
    // More vertices than kMostMeshVertices.
    TooManyVertices,
    // More whole triangles than kMostMeshTriangles.
    TooManyTriangles,
    // The number of indices is not a multiple of 3.
    PartialTriangle,
    // An index is not less than the number of vertices.
    IndexOutOfRange,
};

struct MeshDataCheckResult
{
    MeshDataCheck check = MeshDataCheck::Valid;
    // The counts that the check saw: the vertices, the whole triangles and the indices.
    std::uint64_t vertexCount = 0;
    std::uint64_t triangleCount = 0;
    std::uint64_t indexCount = 0;
    // Where the first index out of range stands in the indices, and its value.
    std::size_t badIndexPosition = 0;
    std::uint32_t badIndex = 0;
};

// Whether the program would load the file that EncodeMeshFile writes from mesh.
MeshDataCheckResult CheckMeshData(const MeshData& mesh);

// The count rules alone, for a mesh whose counts are known before it is made.
MeshDataCheckResult CheckMeshCounts(std::uint64_t vertexCount, std::uint64_t triangleCount);

// The broken rule as the tools word it, a sentence whose subject is `what` (the mesh, the model
// it comes from or the file it is for); empty for a valid mesh. A file that breaks a rule is
// worded by the program's own MeshFileProblemText instead.
std::string MeshDataProblemText(const std::string& what, const MeshDataCheckResult& result);

// The .mesh bytes of mesh: its counts, its vertices and the indices of its whole triangles,
// little-endian whatever the host's byte order. It writes what it is given: CheckMeshData says
// first whether the program would load the file.
std::vector<std::uint8_t> EncodeMeshFile(const MeshData& mesh);

// EncodeMeshFile after CheckMeshData, as every tool writes a mesh: false for a mesh that the
// program would refuse, with `bytes` left alone and errorMessage (when given) the broken rule in
// the tools' words with `what` for its subject (MeshDataProblemText).
bool EncodeCheckedMeshFile(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes,
                           std::string* errorMessage);

// DecodeMeshFile after the program's own check (CheckMeshFile), as every tool reads a mesh, so
// that it takes exactly the files that the program loads: false for one that it refuses, with
// `mesh` left alone and errorMessage (when given) the sentence that the program reports for the
// file at `path` (MeshFileProblemText). Bytes after the last index are ignored, as the program
// ignores them; ignoredBytes (when given) is set to their number.
bool DecodeCheckedMeshFile(const std::uint8_t* bytes, std::size_t size, const std::string& path, MeshData& mesh,
                           std::string* errorMessage, std::uint64_t* ignoredBytes = nullptr);

// The parts of the layout one at a time, for files that break its rules on purpose: a count or
// an index as a little-endian uint32, a vertex as its 16 bytes.
void AppendMeshUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void AppendMeshVertex(std::vector<std::uint8_t>& bytes, const Vertex& vertex);

// The vertices and indices of a file that CheckMeshFile has found valid; file is its result over
// these bytes.
MeshData DecodeMeshFile(const std::uint8_t* bytes, const MeshFileCheckResult& file);
