/*
 * Loads a mesh in two steps: file to bytes, then bytes to mesh.
 */
#include "MeshReader.h"

#include "ToolFiles.h"

#include <vector>

namespace krvmesh
{
bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!tool_files::ReadWholeFile(path, bytes, failure))
    {
        // ReadWholeFile was handed `failure` itself; only the decoder's plain text needs an exit
        // code.
        return false;
    }
    if (!DecodeCheckedMeshFile(bytes.data(), bytes.size(), path, mesh, &problem, &ignoredBytes))
    {
        return Fail(failure, ExitCode::InvalidInput, problem);
    }
    return true;
}
} // namespace krvmesh
