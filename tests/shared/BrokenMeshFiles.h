#pragma once

// Broken .mesh files and what the program says about each: the one table of the report
// sentences, which every layer that reads a mesh file runs through its own entry point. The
// program's unit tests (tests/unit/, built for Windows) take each row through CheckMeshFile and
// MeshFileProblemText, and through LoadMesh to the report box; the host tools' tests take it
// through krvmesh's reader and its inspect command, krv_content's read-back and krv_preview. The
// bytes are written out here, not by the format's writer, and the sentences are literals, so
// that no layer can agree with itself by building its expected value.
#include "graphics/MeshFile.h"

#include <cstdint>
#include <vector>

namespace broken_mesh_files
{
// Where each layer puts the file, and the path that every sentence names: the torus as the
// program reads it from its working directory.
constexpr const char* kFolder = "data";
constexpr const char* kPath = "data/torus.mesh";

struct BrokenMeshFile
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    MeshFileCheck check;
    const char* sentence;
};

// The rows. A vertex in them is (1, 2, 3) in orange: 00 00 80 3F  00 00 00 40  00 00 40 40
// FF 80 00 FF.
inline const std::vector<BrokenMeshFile>& Files()
{
    static const std::vector<BrokenMeshFile> files = {
        {"Empty",
         {},
         MeshFileCheck::TooShortForCounts,
         "The mesh file \"data/torus.mesh\" is too short for its vertex and triangle counts: it ends at byte 0, and "
         "the counts need 8 bytes"},
        {"SevenBytes",
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         MeshFileCheck::TooShortForCounts,
         "The mesh file \"data/torus.mesh\" is too short for its vertex and triangle counts: it ends at byte 7, and "
         "the counts need 8 bytes"},

        {"OneVertexTooMany",
         {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00},
         MeshFileCheck::TooManyVertices,
         "The mesh file \"data/torus.mesh\" has too many vertices: the count at byte 0 is 134217728, more than the "
         "134217727 that fit in a vertex buffer"},
        // 16 x 0x10000001 wraps to 16 in 32 bits, which the one vertex that follows would fill.
        {"VertexCountWrapping32Bits",
         {
             0x01, 0x00, 0x00, 0x10,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x00, 0x00, 0x00, 0x00,                                                 // triangle count
         },
         MeshFileCheck::TooManyVertices,
         "The mesh file \"data/torus.mesh\" has too many vertices: the count at byte 0 is 268435457, more than the "
         "134217727 that fit in a vertex buffer"},
        {"LargestVertexCount",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
         MeshFileCheck::TooManyVertices,
         "The mesh file \"data/torus.mesh\" has too many vertices: the count at byte 0 is 4294967295, more than the "
         "134217727 that fit in a vertex buffer"},

        {"MostVerticesNoneStored",
         {0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00},
         MeshFileCheck::EndsInsideVertices,
         "The mesh file \"data/torus.mesh\" is too short for its 134217727 vertices: it ends at byte 8 inside the "
         "vertex data, which runs to byte 2147483636"},
        {"EndsInsideTheOnlyVertex",
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00},
         MeshFileCheck::EndsInsideVertices,
         "The mesh file \"data/torus.mesh\" is too short for its 1 vertex: it ends at byte 10 inside the vertex "
         "data, which runs to byte 20"},
        {"EndsInsideTheSecondVertex",
         {
             0x02, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x00, 0x00, 0x80, 0x3F,                                                 // x of the second
         },
         MeshFileCheck::EndsInsideVertices,
         "The mesh file \"data/torus.mesh\" is too short for its 2 vertices: it ends at byte 24 inside the vertex "
         "data, which runs to byte 36"},

        {"EndsWhereTheTriangleCountStarts",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
         },
         MeshFileCheck::EndsInsideTriangleCount,
         "The mesh file \"data/torus.mesh\" is too short for its triangle count: it ends at byte 20, and the count "
         "runs to byte 24"},
        {"EndsInsideTheTriangleCount",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x01, 0x00,                                                             // half a triangle count
         },
         MeshFileCheck::EndsInsideTriangleCount,
         "The mesh file \"data/torus.mesh\" is too short for its triangle count: it ends at byte 22, and the count "
         "runs to byte 24"},

        {"OneTriangleTooMany",
         {0x00, 0x00, 0x00, 0x00, 0xAB, 0xAA, 0xAA, 0x0A},
         MeshFileCheck::TooManyTriangles,
         "The mesh file \"data/torus.mesh\" has too many triangles: the count at byte 4 is 178956971, more than the "
         "178956970 that fit in an index buffer"},
        // 12 x 0x15555556 wraps to 8 in 32 bits, which the two indices that follow would fill.
        {"TriangleCountWrapping32Bits",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x56, 0x55, 0x55, 0x15,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // 0, 0
         },
         MeshFileCheck::TooManyTriangles,
         "The mesh file \"data/torus.mesh\" has too many triangles: the count at byte 20 is 357913942, more than the "
         "178956970 that fit in an index buffer"},
        {"LargestTriangleCount",
         {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         MeshFileCheck::TooManyTriangles,
         "The mesh file \"data/torus.mesh\" has too many triangles: the count at byte 4 is 4294967295, more than the "
         "178956970 that fit in an index buffer"},

        {"MostTrianglesNoneStored",
         {0x00, 0x00, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x0A},
         MeshFileCheck::EndsInsideIndices,
         "The mesh file \"data/torus.mesh\" is too short for its 178956970 triangles: it ends at byte 8 inside the "
         "index data, which runs to byte 2147483648"},
        {"EndsInsideTheOnlyTriangle",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x01, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // 0, 0
         },
         MeshFileCheck::EndsInsideIndices,
         "The mesh file \"data/torus.mesh\" is too short for its 1 triangle: it ends at byte 32 inside the index "
         "data, which runs to byte 36"},
        {"EndsInsideTheSecondTriangle",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x02, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0, 0
             0x00, 0x00, 0x00, 0x00,                                                 // 0
         },
         MeshFileCheck::EndsInsideIndices,
         "The mesh file \"data/torus.mesh\" is too short for its 2 triangles: it ends at byte 40 inside the index "
         "data, which runs to byte 48"},

        {"IndexEqualToTheVertexCount",
         {
             0x01, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x01, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 1, 0
         },
         MeshFileCheck::IndexOutOfRange,
         "The mesh file \"data/torus.mesh\" has a vertex index out of range: the index at byte 28 is 1, but the mesh "
         "has only 1 vertex"},
        {"FirstOfTwoBadIndices",
         {
             0x02, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x01, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // 0, 5, 2
         },
         MeshFileCheck::IndexOutOfRange,
         "The mesh file \"data/torus.mesh\" has a vertex index out of range: the index at byte 44 is 5, but the mesh "
         "has only 2 vertices"},
        {"LargestIndexInTheSecondTriangle",
         {
             0x02, 0x00, 0x00, 0x00,                                                 // vertex count
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // (1, 2, 3)
             0xFF, 0x80, 0x00, 0xFF,                                                 // orange
             0x02, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 0, 1, 1
             0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // 1, 0, 4294967295
         },
         MeshFileCheck::IndexOutOfRange,
         "The mesh file \"data/torus.mesh\" has a vertex index out of range: the index at byte 60 is 4294967295, but "
         "the mesh has only 2 vertices"},
        {"IndexWithoutVertices",
         {
             0x00, 0x00, 0x00, 0x00,                                                 // vertex count
             0x01, 0x00, 0x00, 0x00,                                                 // triangle count
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0, 0
         },
         MeshFileCheck::IndexOutOfRange,
         "The mesh file \"data/torus.mesh\" has a vertex index out of range: the index at byte 8 is 0, but the mesh "
         "has no vertices"},
    };
    return files;
}
} // namespace broken_mesh_files
