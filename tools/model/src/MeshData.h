#pragma once

#include "Failure.h"
#include "graphics/MeshFile.h"

#include <cstdint>
#include <vector>

namespace krvmesh
{
// One vertex exactly as a .mesh file and the program's vertex buffer hold it.
using MeshVertex = ::Vertex;

struct MeshColour
{
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
};

// A triangle list: three indices per triangle, counter-clockwise corners seen from the front.
struct MeshData
{
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }
};

// The largest counts the program can load. The file stores them as uint32, but the 32-bit
// program hands 16 x vertexCount and 12 x triangleCount bytes to glBufferData, whose size
// (GLsizeiptr) is a signed 32-bit integer there.
constexpr std::uint64_t kMaxBufferBytes = 0x7FFFFFFFu;
constexpr std::uint64_t kMaxVertexCount = kMaxBufferBytes / 16;   // 134,217,727
constexpr std::uint64_t kMaxTriangleCount = kMaxBufferBytes / 12; // 178,956,970

// Fails (ExitCode::InvalidInput) when either count is beyond the limits above; `what` names
// the model or file in the message.
bool CheckMeshLimits(const std::string& what, std::uint64_t vertexCount, std::uint64_t triangleCount, Failure& failure);
} // namespace krvmesh
