#include "MeshWriter.h"

#include "FileAccess.h"

namespace krvmesh
{
namespace
{
// Whether the program would load the file of `mesh`; if not, why, as krvmesh says it.
bool CheckMeshForFile(const MeshData& mesh, const std::string& what, Failure& failure)
{
    const MeshDataCheckResult check = CheckMeshData(mesh);
    switch (check.check)
    {
    case MeshDataCheck::Valid:
        return true;
    case MeshDataCheck::TooManyVertices:
    case MeshDataCheck::TooManyTriangles:
        return CheckMeshLimits(what, mesh.vertices.size(), mesh.TriangleCount(), failure);
    case MeshDataCheck::PartialTriangle:
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(mesh.indices.size()) +
                        " indices, which is not a whole number of triangles");
    case MeshDataCheck::IndexOutOfRange:
        break;
    }
    return Fail(failure, ExitCode::InvalidInput,
                what + ": triangle " + std::to_string(check.badIndexPosition / 3) + " refers to vertex " +
                    std::to_string(mesh.indices[check.badIndexPosition]) + ", but there are only " +
                    Counted(mesh.vertices.size(), "vertex", "vertices"));
}
} // namespace

bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure)
{
    if (vertexCount > kMostMeshVertices)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(vertexCount) + " vertices; a .mesh file holds at most " +
                        std::to_string(kMostMeshVertices));
    }
    if (triangleCount > kMostMeshTriangles)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(triangleCount) + " triangles; a .mesh file holds at most " +
                        std::to_string(kMostMeshTriangles));
    }
    return true;
}

bool EncodeMesh(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    if (!CheckMeshForFile(mesh, what, failure))
    {
        return false;
    }
    bytes = EncodeMeshFile(mesh);
    return true;
}

bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return EncodeMesh(mesh, "the mesh for " + Quoted(path), bytes, failure) && WriteWholeFile(path, bytes, failure);
}
} // namespace krvmesh
