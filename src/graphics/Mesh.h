#pragma once

#include "graphics/MeshFile.h"
#include "graphics/OpenGlHeaders.h"

#include <cstdint>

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
