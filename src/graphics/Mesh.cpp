#include "graphics/Mesh.h"

#include "diagnostics/ErrorReports.h"
#include "graphics/MeshFile.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/WholeFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// What the steps of CreateMeshBuffers work on. The two buffer names are local to one call:
// the mesh keeps only its vertex array, which holds on to both buffers.
struct MeshBuild
{
    Mesh& mesh;
    const Vertex* vertices;
    const std::uint32_t* indices;
    GLuint vertexBufferId = 0;
    GLuint indexBufferId = 0;
};

using MeshBuildCall = void (*)(MeshBuild& build);

struct MeshBuildStep
{
    MeshBuildCall call;
    const char* failureSentence;
};

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColorAttribute = 1;
constexpr GLsizei kVertexStride = sizeof(Vertex);

// NOTE: with a buffer bound to GL_ARRAY_BUFFER, the pointer argument of glVertexAttribPointer
// is a byte offset into that buffer, not an address.
const void* OffsetIntoBuffer(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// The checks limit both counts so that these sizes fit glBufferData's signed size.
GLsizeiptr VertexDataSize(const Mesh& mesh)
{
    return static_cast<GLsizeiptr>(std::uint64_t{sizeof(Vertex)} * mesh.vertexCount);
}

GLsizeiptr IndexDataSize(const Mesh& mesh)
{
    return static_cast<GLsizeiptr>(std::uint64_t{3 * sizeof(std::uint32_t)} * mesh.triangleCount);
}

// The steps in order; each call is checked with glGetError at once, and the first failure
// ends the sequence. A failure is reported as the sentence, ": " and the error code's text.
const MeshBuildStep kMeshBuildSteps[] = {
    {[](MeshBuild& build) { glGenVertexArrays(1, &build.mesh.vertexArrayId); },
     "OpenGL failed to get an unused vertex array ID"},
    {[](MeshBuild& build) { glBindVertexArray(build.mesh.vertexArrayId); }, "OpenGL failed to bind the vertex array"},
    {[](MeshBuild& build) { glGenBuffers(1, &build.vertexBufferId); },
     "OpenGL failed to get an unused vertex buffer ID"},
    {[](MeshBuild& build) { glBindBuffer(GL_ARRAY_BUFFER, build.vertexBufferId); },
     "OpenGL failed to bind the vertex buffer"},
    {[](MeshBuild& build)
     { glBufferData(GL_ARRAY_BUFFER, VertexDataSize(build.mesh), build.vertices, GL_STATIC_DRAW); },
     "OpenGL failed to allocate the vertex buffer"},
    {[](MeshBuild&)
     { glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexStride, OffsetIntoBuffer(0)); },
     "OpenGL failed to set the POSITION vertex attribute"},
    {[](MeshBuild&) { glEnableVertexAttribArray(kPositionAttribute); },
     "OpenGL failed to enable the POSITION vertex attribute"},
    {[](MeshBuild&)
     {
         glVertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                               OffsetIntoBuffer(offsetof(Vertex, r)));
     },
     "OpenGL failed to set the COLOR0 vertex attribute"},
    {[](MeshBuild&) { glEnableVertexAttribArray(kColorAttribute); },
     "OpenGL failed to enable the COLOR0 vertex attribute"},
    {[](MeshBuild& build) { glGenBuffers(1, &build.indexBufferId); }, "OpenGL failed to get an unused index buffer ID"},
    // Bound while the vertex array is bound, so that the vertex array records it.
    {[](MeshBuild& build) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, build.indexBufferId); },
     "OpenGL failed to bind the index buffer"},
    {[](MeshBuild& build)
     { glBufferData(GL_ELEMENT_ARRAY_BUFFER, IndexDataSize(build.mesh), build.indices, GL_STATIC_DRAW); },
     "OpenGL failed to allocate the index buffer"},
};

// Creates the vertex array with its two buffers from data inside the file buffer; the mesh
// has both counts set. Every failure is reported.
bool CreateMeshBuffers(Mesh& mesh, const Vertex* vertices, const std::uint32_t* indices)
{
    MeshBuild build{mesh, vertices, indices};
    bool succeeded = true;
    for (const MeshBuildStep& step : kMeshBuildSteps)
    {
        step.call(build);
        if (ReportErrorIfOpenGlFailed(step.failureSentence))
        {
            succeeded = false;
            break;
        }
    }

    // Clean-up, after the last step and after a failed one alike.
    if (mesh.vertexArrayId != 0)
    {
        glBindVertexArray(0);
        if (ReportErrorIfOpenGlFailed("OpenGL failed to unbind the vertex array"))
        {
            // NOTE: deleting a buffer detaches it from the vertex array that is bound at the
            // time, which would leave the mesh without its data; with the unbind failed, the
            // buffer names are given up rather than deleted.
            return false;
        }
        if (build.vertexBufferId != 0)
        {
            glDeleteBuffers(1, &build.vertexBufferId);
            if (ReportErrorIfOpenGlFailed("OpenGL failed to delete the vertex buffer"))
            {
                succeeded = false;
            }
            build.vertexBufferId = 0;
        }
        if (build.indexBufferId != 0)
        {
            glDeleteBuffers(1, &build.indexBufferId);
            if (ReportErrorIfOpenGlFailed("\nOpenGL failed to delete the index buffer"))
            {
                succeeded = false;
            }
        }
    }
    return succeeded;
}

// Each failure to read the file is reported with the path in its text, or, when that text cannot
// be composed, with the fixed sentence.
void ReportUnreadableMeshFile(const char* path, const WholeFileRead& read)
{
    switch (read.failure)
    {
    case WholeFileFailure::None:
        return;
    case WholeFileFailure::Open:
        ReportErrorComposed("A mesh file couldn't be opened for reading",
                            [path] { return "The mesh file " + Quoted(path) + " couldn't be opened for reading"; });
        return;
    case WholeFileFailure::Size:
        ReportErrorComposed("The size of a mesh file couldn't be found",
                            [path] { return "The size of the mesh file " + Quoted(path) + " couldn't be found"; });
        return;
    case WholeFileFailure::TooLarge:
        ReportErrorComposed("A mesh file is too large to read",
                            [&]
                            {
                                return "The mesh file " + Quoted(path) + " is too large to read: it is " +
                                       std::to_string(read.size) + " bytes long";
                            });
        return;
    case WholeFileFailure::Allocation:
        ReportErrorComposed("Failed to allocate the buffer to read a mesh file",
                            [&] {
                                return "Failed to allocate " + std::to_string(read.size) +
                                       " bytes to read the mesh file " + Quoted(path);
                            });
        return;
    case WholeFileFailure::Read:
        ReportErrorComposed("A mesh file couldn't be read whole",
                            [&]
                            {
                                return "The mesh file " + Quoted(path) + " couldn't be read whole: only " +
                                       std::to_string(read.bytesRead) + " of its " + std::to_string(read.size) +
                                       " bytes could be read";
                            });
        return;
    case WholeFileFailure::StreamMemory:
        ReportErrorComposed("There isn't enough memory to read a mesh file",
                            [path] { return "There isn't enough memory to read the mesh file " + Quoted(path); });
        return;
    }
}
} // namespace

bool LoadMesh(Mesh& mesh, const char* path)
{
    // The file buffer lives until the return, on every path.
    std::vector<unsigned char> bytes;
    const WholeFileRead read = ReadWholeFile(path, bytes);
    if (read.failure != WholeFileFailure::None)
    {
        ReportUnreadableMeshFile(path, read);
        return false;
    }

    const MeshFileCheckResult file = CheckMeshFile(bytes.data(), bytes.size());
    if (file.check != MeshFileCheck::Valid)
    {
        ReportErrorComposed("A mesh file breaks the rules of the mesh format",
                            [&] { return MeshFileProblemText(path, file); });
        return false;
    }

    mesh.vertexCount = file.vertexCount;
    mesh.triangleCount = file.triangleCount;
    // Both parts lie whole inside the buffer, at offsets that are multiples of 4, so the typed
    // pointers are aligned.
    return CreateMeshBuffers(mesh, reinterpret_cast<const Vertex*>(bytes.data() + file.vertexDataOffset),
                             reinterpret_cast<const std::uint32_t*>(bytes.data() + file.indexDataOffset));
}
