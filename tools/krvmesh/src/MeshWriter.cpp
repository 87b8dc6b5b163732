/*
 * Checks mesh counts and saves meshes, turning the format library's verdicts into exit codes.
 */
#include "MeshWriter.h"

#include "ToolFiles.h"

#include <vector>

namespace krvmesh
{
bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure)
{
    const MeshDataCheckResult check = CheckMeshCounts(vertexCount, triangleCount);
    // The message is built only when the check is not Valid.
    return check.check == MeshDataCheck::Valid ||
           Fail(failure, ExitCode::InvalidInput, MeshDataProblemText(what, check));
}

bool WriteMeshFile(const std::string& path, const MeshData& mesh, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    std::string problem;
    // Encoding finishes in memory first, so a refused mesh returns before ReplaceFile is called
    // for `path`.
    if (!EncodeCheckedMeshFile(mesh, "the mesh for " + Quoted(path), bytes, &problem))
    {
        return Fail(failure, ExitCode::InvalidInput, problem);
    }
    return tool_files::ReplaceFile(path, bytes, failure);
}
} // namespace krvmesh
