/*
 * Builds the sentences that commands print about a mesh and its optimisation. The functions return
 * text and leave the printing, indentation and line ends to the caller; an empty string means
 * there is nothing to say. The ACMR lines share one label, whose cache sizes stand in the same
 * order as the figures after it.
 */
#include "Summary.h"

#include "MeshBounds.h"

#include <iomanip>
#include <sstream>

namespace krvmesh
{
namespace
{
std::string AcmrLabel()
{
    std::string sizes;
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        sizes += (i == 0 ? "" : "/") + std::to_string(kCacheSizes[i]);
    }
    return "ACMR (FIFO cache of " + sizes + " vertices): ";
}
} // namespace

std::string FormatAcmr(const CacheStatistics& statistics)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(3);
    for (std::size_t i = 0; i < kCacheSizeCount; ++i)
    {
        text << (i == 0 ? "" : "/") << statistics.acmr[i];
    }
    return text.str();
}

std::string DescribeOptimisation(const OptimiseReport& report)
{
    // With triangles the ratio is above 0, because the first triangle meets an empty cache; 0
    // therefore stands for a mesh without triangles.
    if (report.before.acmr[0] == 0.0f)
    {
        return AcmrLabel() + "none (no triangles)";
    }
    // The plain 'kept' is left for the case where neither flag is set, as with
    // --keep-triangle-order.
    const char* what = report.triangleOrderChanged ? "triangles reordered"
                       : report.reorderingRejected ? "triangle order kept: reordering would have raised the ACMR"
                                                   : "triangle order kept";
    return AcmrLabel() + "before " + FormatAcmr(report.before) + ", after " + FormatAcmr(report.after) + " (" + what +
           ")";
}

std::string DescribeCacheOrderMethod(const OptimiseReport& report)
{
    if (!report.usedFifo)
    {
        return "";
    }
    return "note: " + std::to_string(report.largestValence) +
           " triangles share one vertex, too many for the full vertex cache optimisation (its time grows with "
           "their square): the quicker FIFO method ordered the triangles instead";
}

std::string DescribeUnoptimised(const MeshData& mesh)
{
    return AcmrLabel() + FormatAcmr(AnalyseVertexCache(mesh)) + " (not optimised)";
}

std::string DescribeUnseen(const MeshData& mesh, const std::string& path)
{
    // Tested first, since a mesh without triangles has no seen triangle either and would get the
    // wrong reason below.
    if (mesh.TriangleCount() == 0)
    {
        return "warning: nothing of " + Quoted(path) + " can be seen: it has no triangles";
    }
    if (ComputeDrawnPart(mesh).seenTriangleCount > 0)
    {
        return "";
    }
    return "warning: nothing of " + Quoted(path) + " can be seen: none of its " +
           Counted(mesh.TriangleCount(), "triangle", "triangles") + " has three finite corners that enclose an area";
}

std::string DescribeCounts(const MeshData& mesh)
{
    return Counted(mesh.vertices.size(), "vertex", "vertices") + ", " +
           Counted(mesh.TriangleCount(), "triangle", "triangles");
}
} // namespace krvmesh
