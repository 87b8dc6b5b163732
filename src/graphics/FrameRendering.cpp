#include "graphics/FrameRendering.h"

#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/Transforms.h"

#include <cstdint>

namespace
{
bool IsSet(std::uint8_t renderStates, RenderStates state)
{
    return (renderStates & state) != 0;
}

void ClearBuffers()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    // NOTE: a clear leaves the depth buffer untouched while depth writes are off, and the last
    // object of the previous frame may have switched them off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Every group is set for every object, whatever the previous object left behind.
void ApplyRenderStates(std::uint8_t renderStates)
{
    if (IsSet(renderStates, AlphaTransparency))
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
    {
        glDisable(GL_BLEND);
    }

    if (IsSet(renderStates, DepthTesting))
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }

    glDepthMask(IsSet(renderStates, DepthWriting) ? GL_TRUE : GL_FALSE);

    // Which faces are culled is left at OpenGL's default, the back faces.
    if (IsSet(renderStates, FaceCulling))
    {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
    else
    {
        glDisable(GL_CULL_FACE);
    }
}

void UploadTransform(GLint location, const Matrix4& matrix)
{
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.elements.data());
}

void DrawObject(const SceneObject& object, const Matrix4& worldToView, const Matrix4& viewToScreen)
{
    const Effect& effect = object.effect;
    glUseProgram(effect.programId);
    ApplyRenderStates(effect.renderStates);

    const Matrix4 localToWorld = MakeLocalToWorld(object.orientation, object.position);
    // A location of -1 (a uniform the effect did not find) is passed on; OpenGL ignores it.
    UploadTransform(effect.localToWorldLocation, localToWorld);
    UploadTransform(effect.worldToViewLocation, worldToView);
    UploadTransform(effect.viewToScreenLocation, viewToScreen);

    glBindVertexArray(object.mesh.vertexArrayId);
    // All indices of the vertex array's index buffer, from its start.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * object.mesh.triangleCount), GL_UNSIGNED_INT, nullptr);
}
} // namespace

void RenderFrame()
{
    ClearBuffers();

    if (!g_renderList.empty())
    {
        // The camera and the projection are the same for every object of the frame.
        const Camera& camera = GetCamera();
        const Matrix4 worldToView = MakeWorldToView(camera.orientation, camera.position);
        const Matrix4 viewToScreen = MakeViewToScreen();
        for (const SceneObject* object : g_renderList)
        {
            DrawObject(*object, worldToView, viewToScreen);
        }
    }

    // Its result is not looked at: without a device context there is nothing to present.
    SwapBuffers(g_deviceContext);
}
