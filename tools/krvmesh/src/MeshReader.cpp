#include "MeshReader.h"

#include "ToolFiles.h"

#include "graphics/MeshFile.h"

namespace krvmesh
{
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& path, MeshData& mesh,
                std::uint64_t& ignoredBytes, Failure& failure)
{
    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());
    if (file.check != MeshFileCheck::Valid)
    {
        return Fail(failure, ExitCode::InvalidInput, MeshFileProblemText(path, file));
    }
    mesh = DecodeMeshFile(bytes.data(), file);
    ignoredBytes = bytes.size() - MeshFileSize(file.vertexCount, file.triangleCount);
    return true;
}

bool ReadMeshFile(const std::string& path, MeshData& mesh, std::uint64_t& ignoredBytes, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    return tool_files::ReadWholeFile(path, bytes, failure) && DecodeMesh(bytes, path, mesh, ignoredBytes, failure);
}
} // namespace krvmesh
