#pragma once

#include "graphics/OpenGlHeaders.h"

#include <cstdint>

// One vertex as stored in a .mesh file and in the GPU vertex buffer, byte for byte:
// attribute 0 is the position, attribute 1 the colour (normalised to 0..1 by the GPU).
struct Vertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};
static_assert(sizeof(Vertex) == 16, "a vertex is 16 bytes in the file and on the GPU");

// A loaded mesh. The vertex array keeps its vertex and index buffers alive, so its name is
// all the mesh owns on the GPU; deleting it releases everything.
struct Mesh
{
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleCount = 0;
    GLuint vertexArrayId = 0;
};

// Reads a .mesh file (relative paths from the working directory) and creates its vertex
// array. Needs a current context and the loaded function table. Every failure has been
// reported when it returns false; vertexArrayId then still names the vertex array, if one was
// generated, so that shut-down deletes it.
bool LoadMesh(Mesh& mesh, const char* path);
