#pragma once

#include "MeshOptimise.h"

#include "formats/MeshData.h"

#include <string>

namespace krvmesh
{
// "1.500/1.250": the ACMR at each cache size of kCacheSizes, three decimals.
std::string FormatAcmr(const CacheStatistics& statistics);

// The summary line of an optimisation, e.g.
// "ACMR (FIFO cache of 16/32 vertices): before 1.500/1.500, after 0.750/0.750 (triangles reordered)".
std::string DescribeOptimisation(const OptimiseReport& report);

// The note that follows it when the triangles were ordered by the FIFO method (usedFifo); "" when
// they were not.
std::string DescribeCacheOrderMethod(const OptimiseReport& report);

// The same line for a mesh that was not optimised: "... : 1.500/1.500 (not optimised)".
std::string DescribeUnoptimised(const MeshData& mesh);

// The warning for a mesh of which nothing can be seen from anywhere: it has no triangles, or none
// that has three finite corners enclosing an area (ComputeDrawnPart); "" when some triangle can be
// seen. `path` names the file written.
std::string DescribeUnseen(const MeshData& mesh, const std::string& path);

// "8 vertices, 12 triangles"
std::string DescribeCounts(const MeshData& mesh);
} // namespace krvmesh
