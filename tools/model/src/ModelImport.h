#pragma once

#include "Failure.h"
#include "MeshData.h"
#include "Progress.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
struct ImportOptions
{
    // The colour of every vertex of a mesh that has no vertex colours (channel 0) of its own.
    MeshColour fallbackColour;
};

struct ImportReport
{
    std::uint32_t sourceMeshCount = 0;   // meshes in the model's file, before merging
    std::uint32_t colouredMeshCount = 0; // of those, meshes that brought their own vertex colours
    std::uint64_t turnedTriangles = 0;   // triangles whose corners were swapped to face their normals
};

// Reads a model with Assimp (any format it knows) and turns the whole scene into one triangle
// list: node transforms applied, polygons triangulated, points and lines dropped, identical
// vertices joined, vertex colours kept where the model has them. Front faces come out
// counter-clockwise; see FaceTheNormals in ModelImport.cpp for how the winding is decided.
//
// Failures: the file cannot be opened (ExitCode::InputOutput); Assimp cannot read it, it holds no
// triangles, a position is not finite, or the counts exceed the .mesh limits
// (ExitCode::InvalidInput); out of memory (ExitCode::Internal).
//
// `progress` (may be null) goes from 0 to `progressEnd` while the import runs.
bool ImportModel(const std::string& path, const ImportOptions& options, MeshData& mesh, ImportReport& report,
                 Failure& failure, Progress* progress = nullptr, double progressEnd = 1.0);
} // namespace krvmesh
