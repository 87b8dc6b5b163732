/*
 * Puts the format's check in front of each conversion, so that only data that passed is encoded or
 * decoded; a refusal sets error and leaves the output argument as it was.
 */
#include "MeshEncoding.h"

namespace content
{
bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error)
{
    const MeshDataCheckResult check = CheckMeshData(mesh);
    if (check.check != MeshDataCheck::Valid)
    {
        error = MeshDataProblemText("the mesh", check);
        return false;
    }
    bytes = EncodeMeshFile(mesh);
    return true;
}

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, const std::string& path, MeshData& mesh, std::string& error)
{
    const MeshFileCheckResult check = CheckMeshFile(bytes.data(), bytes.size());
    if (check.check != MeshFileCheck::Valid)
    {
        error = MeshFileProblemText(path, check);
        return false;
    }
    // The decoder gets no byte count, only the check's result.
    mesh = DecodeMeshFile(bytes.data(), check);
    return true;
}
} // namespace content
