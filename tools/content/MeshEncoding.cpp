#include "MeshEncoding.h"

namespace content
{
namespace
{
// The rule a mesh in memory breaks, in the tools' short words.
const char* BrokenRuleText(MeshDataCheck check)
{
    switch (check)
    {
    case MeshDataCheck::Valid:
        break;
    case MeshDataCheck::TooManyVertices:
    case MeshDataCheck::TooManyTriangles:
        return "the mesh has more vertices or triangles than the program's buffers hold";
    case MeshDataCheck::PartialTriangle:
        return "the mesh's indices are not a whole number of triangles";
    case MeshDataCheck::IndexOutOfRange:
        return "a triangle refers to a vertex that the mesh does not have";
    }
    return "the mesh breaks a rule that this tool does not know";
}

// The broken rule of a file in the tools' short words; the rules themselves are the program's own.
const char* BrokenRuleText(MeshFileCheck check)
{
    switch (check)
    {
    case MeshFileCheck::Valid:
        break;
    case MeshFileCheck::TooShortForCounts:
        return "the mesh file is shorter than its two counts";
    case MeshFileCheck::TooManyVertices:
        return "the mesh file counts more vertices than a vertex buffer holds";
    case MeshFileCheck::EndsInsideVertices:
    case MeshFileCheck::EndsInsideTriangleCount:
        return "the mesh file ends before its triangle count";
    case MeshFileCheck::TooManyTriangles:
        return "the mesh file counts more triangles than an index buffer holds";
    case MeshFileCheck::EndsInsideIndices:
        return "the mesh file ends inside its indices";
    case MeshFileCheck::IndexOutOfRange:
        return "a triangle of the mesh file refers to a vertex that the file does not hold";
    }
    return "the mesh file breaks a rule that this tool does not know";
}
} // namespace

bool EncodeMesh(const MeshData& mesh, std::vector<std::uint8_t>& bytes, std::string& error)
{
    const MeshDataCheck check = CheckMeshData(mesh).check;
    if (check != MeshDataCheck::Valid)
    {
        error = BrokenRuleText(check);
        return false;
    }
    bytes = EncodeMeshFile(mesh);
    return true;
}

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& mesh, std::string& error)
{
    const MeshFileCheckResult check = CheckMeshFile(bytes.data(), bytes.size());
    if (check.check != MeshFileCheck::Valid)
    {
        error = BrokenRuleText(check.check);
        return false;
    }
    mesh = DecodeMeshFile(bytes.data(), check);
    return true;
}
} // namespace content
