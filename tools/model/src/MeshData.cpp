/*
 * Compares a model's two counts with the .mesh limits, vertices first, so a model beyond both is
 * reported for its vertices alone.
 */
#include "MeshData.h"

#include <string>

namespace krvmesh
{
bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure)
{
    // The limit itself passes: 134,217,727 vertices take 2,147,483,632 bytes, and one more would
    // need 2,147,483,648.
    if (vertexCount > kMaxVertexCount)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(vertexCount) + " vertices; a .mesh file holds at most " +
                        std::to_string(kMaxVertexCount));
    }
    if (triangleCount > kMaxTriangleCount)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    what + " has " + std::to_string(triangleCount) + " triangles; a .mesh file holds at most " +
                        std::to_string(kMaxTriangleCount));
    }
    return true;
}
} // namespace krvmesh
