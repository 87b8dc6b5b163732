#include "MeshOptimise.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace krvmesh
{
namespace
{
CacheStatistics AnalyseIndices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    CacheStatistics statistics;
    if (indices.empty())
    {
        return statistics;
    }
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        statistics.acmr[i] =
            meshopt_analyzeVertexCache(indices.data(), indices.size(), vertexCount, kCacheSizes[i], 0, 0).acmr;
    }
    return statistics;
}

// meshopt_optimizeVertexCache rescores the live triangles of every vertex in its cache after each
// triangle it emits, so its time grows with the sum over the vertices of the square of their
// valence (the triangles that use a vertex): linear in the size of an ordinary mesh, whose
// vertices have a few triangles each, but 3.4e10 for 131,070 triangles around two vertices, most
// of a minute. Past a budget of that sum, the FIFO method (meshopt_optimizeVertexCacheFifo,
// Tipsify), linear in the number of indices, orders the triangles instead. The budget is a few
// hundred milliseconds for any small mesh, and a multiple of the index count that an ordinary
// mesh stays far below (its sum is about 6 times its index count).
constexpr std::uint64_t kLeastCacheOrderBudget = std::uint64_t{1} << 27;
constexpr std::uint64_t kCacheOrderBudgetPerIndex = 32;
constexpr unsigned int kFifoCacheSize = kCacheSizes[0];

// What the full method costs, and what the note says: the method keeps a list of triangles for
// each vertex with an entry for each use, so its cost grows with the squared uses; but a
// degenerate triangle that uses a vertex twice is still one triangle there.
struct Valences
{
    std::uint64_t sumOfSquaredUses = 0;
    std::uint32_t mostTriangles = 0;
};

Valences MeasureValences(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    std::vector<std::uint32_t> uses(vertexCount);
    std::vector<std::uint32_t> triangles(vertexCount);
    for (std::size_t first = 0; first + 2 < indices.size(); first += 3)
    {
        const std::uint32_t a = indices[first];
        const std::uint32_t b = indices[first + 1];
        const std::uint32_t c = indices[first + 2];
        ++uses[a];
        ++uses[b];
        ++uses[c];
        ++triangles[a];
        triangles[b] += b != a ? 1 : 0;
        triangles[c] += c != a && c != b ? 1 : 0;
    }
    Valences measured;
    for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
    {
        measured.sumOfSquaredUses += std::uint64_t{uses[vertex]} * uses[vertex];
        measured.mostTriangles = std::max(measured.mostTriangles, triangles[vertex]);
    }
    return measured;
}

// The triangles in the order for the vertex cache, by the full method where its cost stays
// within the budget, else by the FIFO method (`usedFifo`).
std::vector<std::uint32_t> OrderForCache(const MeshData& mesh, OptimiseReport& report)
{
    std::vector<std::uint32_t> reordered(mesh.indices.size());
    const Valences valences = MeasureValences(mesh.indices, mesh.vertices.size());
    const std::uint64_t budget =
        std::max(kLeastCacheOrderBudget, kCacheOrderBudgetPerIndex * std::uint64_t{mesh.indices.size()});
    if (valences.sumOfSquaredUses <= budget)
    {
        meshopt_optimizeVertexCache(reordered.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.size());
        return reordered;
    }
    report.usedFifo = true;
    report.largestValence = valences.mostTriangles;
    meshopt_optimizeVertexCacheFifo(reordered.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.size(),
                                    kFifoCacheSize);
    return reordered;
}

bool RaisesAnyAcmr(const CacheStatistics& before, const CacheStatistics& after)
{
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        if (after.acmr[i] > before.acmr[i])
        {
            return true;
        }
    }
    return false;
}

void OptimiseUnguarded(MeshData& mesh, TriangleOrder order, OptimiseReport& report)
{
    report = OptimiseReport();
    report.verticesBefore = mesh.vertices.size();
    report.before = AnalyseIndices(mesh.indices, mesh.vertices.size());
    report.after = report.before;

    if (order == TriangleOrder::Optimise && !mesh.indices.empty())
    {
        std::vector<std::uint32_t> reordered = OrderForCache(mesh, report);
        const CacheStatistics reorderedStatistics = AnalyseIndices(reordered, mesh.vertices.size());
        if (RaisesAnyAcmr(report.before, reorderedStatistics))
        {
            report.reorderingRejected = true;
        }
        else
        {
            report.triangleOrderChanged = reordered != mesh.indices;
            mesh.indices = std::move(reordered);
        }
    }

    std::vector<Vertex> fetchOrdered(mesh.vertices.size());
    const std::size_t usedCount =
        meshopt_optimizeVertexFetch(fetchOrdered.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.data(),
                                    mesh.vertices.size(), sizeof(Vertex));
    fetchOrdered.resize(usedCount);
    mesh.vertices = std::move(fetchOrdered);
    report.verticesAfter = mesh.vertices.size();
    report.after = AnalyseIndices(mesh.indices, mesh.vertices.size());
}
} // namespace

CacheStatistics AnalyseVertexCache(const MeshData& mesh)
{
    return AnalyseIndices(mesh.indices, mesh.vertices.size());
}

bool OptimiseMesh(MeshData& mesh, TriangleOrder order, const std::string& what, OptimiseReport& report,
                  Failure& failure)
{
    try
    {
        OptimiseUnguarded(mesh, order, report);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return Fail(failure, ExitCode::Internal, "out of memory while optimising " + what);
    }
}
} // namespace krvmesh
