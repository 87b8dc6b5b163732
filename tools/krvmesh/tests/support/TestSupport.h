#pragma once

#include "ModelImport.h"
#include "ToolTestSupport.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace krvmesh::test
{
// A file of Debian's assimp-testmodels, e.g. ModelPath("PLY/cube.ply").
std::string ModelPath(const std::string& relative);

// A model's file name as the name of a test case: "PLY/cube_binary.ply" gives "CubeBinaryPly".
std::string ModelCaseName(const std::string& relative);

// The folders, files and program runs of the tools' tests (tools/common/tests/ToolTestSupport.h).
using TemporaryDirectory = tool_tests::TemporaryFolder;
using tool_tests::FileExists;
using tool_tests::FolderEntries;
using tool_tests::ReadBytes;
using tool_tests::RunResult;
using tool_tests::WriteTextFile;

// Makes a directory the working directory, as the program runs beside its data/ folder, and goes
// back to the previous one when it ends.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Runs the command line in this process (stderr taken as no terminal).
RunResult RunCommand(const std::vector<std::string>& arguments);

// How RunProgram runs krvmesh: limits, the user nobody, the standard output, a time bound.
using ProgramLimits = tool_tests::ProgramRun;
using tool_tests::kCannotRunAsNobody;

// Runs the built krvmesh program as a child process, stdin from /dev/null.
RunResult RunProgram(const std::vector<std::string>& arguments, const ProgramLimits& limits = ProgramLimits());

// Two cones base to base: a ring of `segments` vertices and an apex above and below it, each
// apex shared by `segments` triangles; a closed surface wound counter-clockwise from outside.
MeshData DoubleCone(std::uint32_t segments);

enum class PlyNormals
{
    None,             // Assimp gives each triangle corner a vertex of its own
    AwayFromTheOrigin // a normal per vertex, the direction of its position
};

// Writes the positions and triangles of `mesh` as an ASCII PLY file.
void WritePly(const std::string& path, const MeshData& mesh, PlyNormals normals);

// Imports with the default options and fails the current test when that fails.
MeshData ImportOrFail(const std::string& path, const MeshColour& fallback = MeshColour());

// Reads a .mesh file and fails the current test when that fails.
MeshData ReadMeshOrFail(const std::string& path);

// Checks what every loadable mesh satisfies (CheckMeshData): whole triangles, indices less than the
// vertex count, and counts within the format's limits.
bool IsWellFormed(const MeshData& mesh);

// A vertex as its 16 bytes, and a triangle as its three vertices.
using VertexKey = std::array<std::uint8_t, 16>;
using TriangleKey = std::array<VertexKey, 3>;

VertexKey KeyOf(const Vertex& vertex);

// The triangles in draw order, each with its corners in stored order.
std::vector<TriangleKey> TriangleSequence(const MeshData& mesh);

// The triangles as a multiset, each rotated to start at its smallest corner: equal for two
// meshes exactly when they draw the same triangles with the same winding, in any order.
std::multiset<TriangleKey> TriangleSet(const MeshData& mesh);

// Splits the mesh into parts connected through shared positions and counts, for each part taken
// as a closed convex solid, the triangles that do not face outward (a triangle faces outward when
// the part's other vertices all lie behind the side from which its corners run counter-clockwise)
// and the degenerate triangles. 0 for a mesh whose parts are convex closed solids wound correctly.
std::size_t CountTrianglesNotFacingOutward(const MeshData& mesh);
std::size_t CountConnectedParts(const MeshData& mesh);

// The connected parts, each as a mesh of its own (with all vertices of the whole).
std::vector<MeshData> SplitIntoParts(const MeshData& mesh);

// The volume that the triangles enclose, positive when they face outward; for a closed part.
double SignedVolume(const MeshData& mesh);

// A PNG or PPM file decoded with stb_image: 8-bit RGB, top row first; width 0 when it cannot be
// decoded.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::array<int, 3> At(int x, int y) const;
};
DecodedImage DecodeImageFile(const std::string& path);

struct Bounds
{
    double min[3];
    double max[3];
};
Bounds BoundsOf(const MeshData& mesh);
} // namespace krvmesh::test
