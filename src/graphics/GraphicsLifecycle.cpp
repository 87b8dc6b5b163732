#include "graphics/GraphicsLifecycle.h"

#include "app/MainWindow.h"
#include "diagnostics/ErrorReports.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "scene/SceneObjects.h"

#include <string>
#include <utility>

Mesh g_torusMesh;
Mesh g_floorMesh;
Mesh g_transparentObjectMesh;
Effect g_meshEffect;
Effect g_transparentEffect;

namespace
{
// A deletion that fails is reported, its name is cleared all the same, and shut-down goes on.
const char* const kDeleteProgramSentence = "OpenGL failed to delete the program";
const char* const kDeleteVertexArraySentence = "OpenGL failed to delete the vertex array";

// The loader only gathers; its caller shows what went wrong.
bool LoadOpenGlFunctionsOrReport()
{
    std::string errorMessage;
    if (!LoadOpenGlFunctions(&errorMessage))
    {
        ReportErrorDescribed(std::move(errorMessage), "The OpenGL extensions couldn't be loaded");
        return false;
    }
    return true;
}

// Stops at the first mesh that fails; it has reported itself.
bool LoadMeshes()
{
    return LoadMesh(g_torusMesh, "data/torus.mesh") && LoadMesh(g_floorMesh, "data/floor.mesh") &&
           LoadMesh(g_transparentObjectMesh, "data/transparentObject.mesh");
}

// Only the state the first frame starts from: every draw sets its own from its effect.
void SetInitialDepthState()
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

bool LoadEffects()
{
    return LoadEffect(g_meshEffect, "data/mesheffect.effect") &&
           LoadEffect(g_transparentEffect, "data/transparentEffect.effect");
}

bool RunStartUpSteps()
{
    g_renderingWindow = g_mainWindow;
    if (!CreateRenderingContext() || !LoadOpenGlFunctionsOrReport() || !LoadMeshes())
    {
        return false;
    }
    SetInitialDepthState();
    if (!LoadEffects())
    {
        return false;
    }
    BuildScene(g_torusMesh, g_floorMesh, g_transparentObjectMesh, g_meshEffect, g_transparentEffect);
    if (g_renderList.empty())
    {
        // BuildScene has reported that the list could not be allocated: with nothing to draw,
        // the renderer is not ready.
        return false;
    }
    glEnable(GL_CULL_FACE);
    return true;
}

void DeleteProgram(Effect& effect)
{
    if (effect.programId == 0)
    {
        return;
    }
    glDeleteProgram(effect.programId);
    ReportErrorIfOpenGlFailed(kDeleteProgramSentence);
    effect.programId = 0;
}

// The vertex array holds the only references to its buffers, so this releases them too.
void DeleteVertexArray(Mesh& mesh)
{
    if (mesh.vertexArrayId == 0)
    {
        return;
    }
    glDeleteVertexArrays(1, &mesh.vertexArrayId);
    ReportErrorIfOpenGlFailed(kDeleteVertexArraySentence);
    mesh.vertexArrayId = 0;
}
} // namespace

bool InitializeGraphics()
{
    if (RunStartUpSteps())
    {
        return true;
    }
    ShutDownGraphics();
    return false;
}

void ShutDownGraphics()
{
    // The OpenGL names can only be deleted while the context is still current.
    if (g_renderingContext != nullptr)
    {
        DeleteProgram(g_meshEffect);
        DeleteProgram(g_transparentEffect);
        DeleteVertexArray(g_torusMesh);
        DeleteVertexArray(g_floorMesh);
        DeleteVertexArray(g_transparentObjectMesh);
    }
    ReleaseRenderingContext();
}
