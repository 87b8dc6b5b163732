#include "MeshWriter.h"

#include "ToolFiles.h"

namespace krvmesh
{
namespace
{
// Fails with the broken rule in the formats' own words (MeshDataProblemText).
bool FailOnBrokenRule(const std::string& what, const MeshDataCheckResult& check, Failure& failure)
{
    if (check.check == MeshDataCheck::Valid)
    {
        return true;
    }
    return Fail(failure, ExitCode::InvalidInput, MeshDataProblemText(what, check));
}
} // namespace

bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure)
{
    return FailOnBrokenRule(what, CheckMeshCounts(vertexCount, triangleCount), failure);
}

bool EncodeMesh(const MeshData& mesh, const std::string& what, std::vector<std::uint8_t>& bytes, Failure& failure)
{
    if (!FailOnBrokenRule(what, CheckMeshData(mesh), failure))
    {
        return false;
    }
    bytes = EncodeMeshFile(mesh);
    return true;
}

bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return EncodeMesh(mesh, "the mesh for " + Quoted(path), bytes, failure) &&
           tool_files::ReplaceFile(path, bytes, failure);
}
} // namespace krvmesh
