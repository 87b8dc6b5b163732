#pragma once

#include "formats/MeshData.h"

#include <cstdint>
#include <vector>

namespace krvmesh
{
struct OrientationReport
{
    std::uint32_t closedParts = 0;     // parts set outward by their volume
    std::uint32_t openParts = 0;       // parts whose triangles face their normals
    std::uint64_t turnedOutward = 0;   // triangles of closed parts whose corners were swapped
    std::uint64_t turnedToNormals = 0; // triangles of open parts whose corners were swapped
};

// Gives every triangle its front side, counter-clockwise seen from the front.
//
// The mesh is split into parts: triangles joined through edges that exactly two triangles share
// (corners count as the same where their positions are equal, whatever their colours). A part is
// closed when every edge of it is shared by exactly two of its triangles and its triangles can be
// wound consistently, and its enclosed volume is not zero. For a closed part the geometry decides:
// its triangles are wound consistently, and all of them turned round when the enclosed (signed)
// volume comes out negative, so that the part faces outward whatever its normals say. Every other
// triangle faces its normals: it is turned round where `facesAwayFromNormals` (one flag per
// triangle) says so. Triangles with two corners at the same position belong to no part and keep
// their order.
void OrientTriangles(MeshData& mesh, const std::vector<bool>& facesAwayFromNormals, OrientationReport& report);
} // namespace krvmesh
