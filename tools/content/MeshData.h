#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace content
{
// One vertex of a .mesh file: position in object space, then the colour bytes r, g, b, a.
// The program reads the same 16 bytes (src/graphics/Mesh.h).
struct MeshVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

// Three vertex indices; seen from the front the corners run counter-clockwise.
using Triangle = std::array<std::uint32_t, 3>;

struct MeshData
{
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
};
} // namespace content
