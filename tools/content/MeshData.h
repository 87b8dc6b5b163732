#pragma once

#include "graphics/MeshFile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace content
{
// One vertex of a .mesh file, as the program reads it.
using MeshVertex = ::Vertex;

// Three vertex indices; seen from the front the corners run counter-clockwise.
using Triangle = std::array<std::uint32_t, 3>;

struct MeshData
{
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
};
} // namespace content
