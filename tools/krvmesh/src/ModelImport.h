#pragma once

#include "Failure.h"
#include "MeshOrientation.h"
#include "Progress.h"

#include "formats/MeshData.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
struct MeshColour
{
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
};

struct ImportOptions
{
    // The colour of every vertex of a mesh that has neither vertex colours (channel 0) nor a
    // material colour of its own.
    MeshColour fallbackColour;
};

// Plain counts only (it is handed between processes byte for byte, see IsolatedImport.h).
struct ImportReport
{
    std::uint32_t sourceMeshCount = 0;           // meshes in the model's file, before merging
    std::uint32_t vertexColouredMeshCount = 0;   // of those, meshes coloured by their own vertex colours
    std::uint32_t materialColouredMeshCount = 0; // meshes without them, coloured by their material
    // Where so many vertices share a position that Assimp's vertex joining was left out, their
    // most at one position; 0 when it ran.
    std::uint32_t mostVerticesAtOnePosition = 0;
    OrientationReport orientation; // how the front sides were decided
    // 1 when the import failed for want of memory (its failure says so), else 0; 64 bits, so that
    // the struct has no padding.
    std::uint64_t ranOutOfMemory = 0;
};

// Reads a model with Assimp (any format it knows) and turns the whole scene into one triangle
// list: node transforms applied, polygons triangulated, points and lines dropped, identical
// vertices joined, vertex colours kept where the model has them and material colours used where
// it has none. Front faces come out counter-clockwise; see OrientTriangles for how the winding
// is decided.
//
// Failures: the file cannot be opened (ExitCode::InputOutput); Assimp cannot read it, it holds no
// triangles, a position is not finite, or the counts exceed the .mesh limits
// (ExitCode::InvalidInput); out of memory (ExitCode::Internal).
//
// `progress` (may be null) goes from 0 to `progressEnd` while the import runs.
bool ImportModel(const std::string& path, const ImportOptions& options, MeshData& mesh, ImportReport& report,
                 Failure& failure, ProgressSink* progress = nullptr, double progressEnd = 1.0);
} // namespace krvmesh
