/*
 * Merges vertices that are equal bit for bit and rewrites the indices to match: a pass over the
 * vertices builds a table from old index to new, and a pass over the indices translates through
 * it, so the triangles keep their order and winding.
 */
#include "MeshBuilding.h"

#include <cstring>
#include <map>
#include <tuple>

namespace content
{
namespace
{
// A vertex as the file stores it: the floats' bits, then the colour bytes.
using VertexBytes = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

std::uint32_t FloatBits(float value)
{
    // Comparing bits keeps 0.0 and -0.0 apart and gives even a NaN a consistent place in the map's
    // ordering.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

VertexBytes BytesOf(const Vertex& v)
{
    const std::uint32_t colour =
        (std::uint32_t{v.r} << 24) | (std::uint32_t{v.g} << 16) | (std::uint32_t{v.b} << 8) | std::uint32_t{v.a};
    return {FloatBits(v.x), FloatBits(v.y), FloatBits(v.z), colour};
}
} // namespace

MeshData WithSharedVertices(const MeshData& mesh)
{
    MeshData shared;
    std::map<VertexBytes, std::uint32_t> indexOf;
    std::vector<std::uint32_t> newIndex;
    newIndex.reserve(mesh.vertices.size());
    for (const Vertex& vertex : mesh.vertices)
    {
        // emplace leaves an existing entry alone, so a repeat gets the first copy's index:
        // vertices A, B, A give 0, 1, 0.
        const auto [entry, added] =
            indexOf.emplace(BytesOf(vertex), static_cast<std::uint32_t>(shared.vertices.size()));
        if (added)
        {
            shared.vertices.push_back(vertex);
        }
        newIndex.push_back(entry->second);
    }
    shared.indices.reserve(mesh.indices.size());
    for (const std::uint32_t index : mesh.indices)
    {
        shared.indices.push_back(newIndex[index]);
    }
    return shared;
}
} // namespace content
