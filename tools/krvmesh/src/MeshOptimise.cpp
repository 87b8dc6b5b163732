#include "MeshOptimise.h"

#include <meshoptimizer.h>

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
        std::vector<std::uint32_t> reordered(mesh.indices.size());
        meshopt_optimizeVertexCache(reordered.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.size());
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
