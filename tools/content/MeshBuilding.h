#pragma once

#include "Colour.h"
#include "Vector3d.h"

#include "formats/MeshData.h"

#include <cstdint>

namespace content
{
// The most vertices a generator makes: far more than any content needs, and small enough
// that no index or count computation can overflow.
constexpr std::uint64_t kMostVertices = std::uint64_t{1} << 24;

// The single place where double-precision geometry becomes the file's floats and bytes.
inline Vertex MakeMeshVertex(Vector3d position, ColourRgb colour, double alpha)
{
    Vertex vertex;
    vertex.x = static_cast<float>(position.x);
    vertex.y = static_cast<float>(position.y);
    vertex.z = static_cast<float>(position.z);
    vertex.r = ColourByte(colour.r);
    vertex.g = ColourByte(colour.g);
    vertex.b = ColourByte(colour.b);
    vertex.a = ColourByte(alpha);
    return vertex;
}

// Appends a triangle with these corners, in this order.
inline void AddTriangle(MeshData& mesh, std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    mesh.indices.insert(mesh.indices.end(), {first, second, third});
}

// The same triangles with every vertex stored once: vertices equal to the byte (position and
// colour) become one, where it first appears, and the others keep their order. The renderer
// shades each vertex of a draw once, so corners that the generators make for each tile or face
// and that coincide in colour need no copies; corners of different colours stay apart.
MeshData WithSharedVertices(const MeshData& mesh);
} // namespace content
