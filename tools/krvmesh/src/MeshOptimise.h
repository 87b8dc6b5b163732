#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace krvmesh
{
// The FIFO vertex cache sizes at which the average cache miss ratio (ACMR: vertex shader runs per
// triangle, 0.5 at best, 3 at worst) is measured and reported.
constexpr unsigned int kCacheSizes[] = {16, 32};
constexpr std::size_t kCacheSizeCount = sizeof kCacheSizes / sizeof kCacheSizes[0];

struct CacheStatistics
{
    float acmr[kCacheSizeCount] = {}; // one per entry of kCacheSizes; 0 for a mesh without triangles
};

CacheStatistics AnalyseVertexCache(const MeshData& mesh);

enum class TriangleOrder
{
    Keep,    // only the vertices are reordered; the triangles stay in their order (meshes drawn with blending)
    Optimise // the triangles are reordered for the vertex cache, then the vertices for vertex fetch
};

struct OptimiseReport
{
    CacheStatistics before;
    CacheStatistics after;
    bool triangleOrderChanged = false;
    bool reorderingRejected = false;  // the cache order would have raised the ACMR, so the old order stayed
    bool usedFifo = false;            // too many triangles share a vertex: ordered by the linear FIFO method
    std::uint32_t largestValence = 0; // with usedFifo: the most triangles that use one vertex, each once
    std::size_t verticesBefore = 0;
    std::size_t verticesAfter = 0; // vertices that no triangle uses are dropped
};

// Reorders `mesh` for the GPU with meshoptimizer: with TriangleOrder::Optimise the index order for
// the vertex cache (meshopt_optimizeVertexCache, or meshopt_optimizeVertexCacheFifo where so many
// triangles share a vertex that the first would take minutes), kept only when it raises the ACMR
// at none of the cache sizes; then always the vertices in order of first use
// (meshopt_optimizeVertexFetch), which renumbers the indices but keeps every triangle, its corner
// order and the triangle order.
// Fails (ExitCode::Internal) only when memory runs out; `what` names the mesh in that message.
bool OptimiseMesh(MeshData& mesh, TriangleOrder order, const std::string& what, OptimiseReport& report,
                  Failure& failure);
} // namespace krvmesh
