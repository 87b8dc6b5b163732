// Graphics start-up and shut-down on the program's real main window, with the shipped content
// under data/ (the test runs in the source tree). A report would show a message box: the watch
// closes it and keeps its text, so that it fails the test instead of waiting.
#include "graphics/GraphicsLifecycle.h"

#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "scene/SceneObjects.h"

#include "unit/support/GraphicsRecords.h"
#include "integration/support/MessageBoxWatch.h"
#include "integration/support/ProgramMainWindow.h"
#include "unit/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
using IsVertexArrayFunction = GLboolean(APIENTRY*)(GLuint array);

std::vector<unsigned char> FileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t Uint32At(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4 && offset + index < bytes.size(); ++index)
    {
        value |= static_cast<std::uint32_t>(bytes[offset + index]) << (8 * index);
    }
    return value;
}

// What a loaded mesh must hold: the counts its file gives, and a vertex array that records an
// index buffer.
void ExpectLoadedMesh(const Mesh& mesh, const char* path, IsVertexArrayFunction isVertexArray)
{
    SCOPED_TRACE(path);
    const std::vector<unsigned char> bytes = FileBytes(path);
    const std::uint32_t vertexCount = Uint32At(bytes, 0);
    EXPECT_EQ(mesh.vertexCount, vertexCount);
    EXPECT_EQ(mesh.triangleCount, Uint32At(bytes, 4 + 16 * std::size_t{vertexCount}));
    EXPECT_GT(mesh.triangleCount, 0u);
    ASSERT_NE(mesh.vertexArrayId, 0u);
    EXPECT_EQ(isVertexArray(mesh.vertexArrayId), GL_TRUE);

    glBindVertexArray(mesh.vertexArrayId);
    GLint indexBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indexBuffer);
    EXPECT_NE(indexBuffer, 0);
    glBindVertexArray(0);
}

// What a loaded effect must hold: a linked program, the render-state byte its file gives, and
// all three uniforms found.
void ExpectLoadedEffect(const Effect& effect, const char* path)
{
    SCOPED_TRACE(path);
    ASSERT_NE(effect.programId, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(effect.programId, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    // The render-state byte follows the second path's NUL.
    const std::vector<unsigned char> bytes = FileBytes(path);
    std::size_t nuls = 0;
    std::size_t offset = 0;
    while (offset < bytes.size() && nuls < 2)
    {
        nuls += bytes[offset++] == 0 ? 1 : 0;
    }
    ASSERT_LT(offset, bytes.size());
    EXPECT_EQ(effect.renderStates, bytes[offset]);

    EXPECT_NE(effect.localToWorldLocation, -1);
    EXPECT_NE(effect.worldToViewLocation, -1);
    EXPECT_NE(effect.viewToScreenLocation, -1);
}

void ExpectEverythingReleased()
{
    ExpectGraphicsRecordsCleared();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

void ResetContent()
{
    g_torusMesh = {};
    g_floorMesh = {};
    g_transparentObjectMesh = {};
    g_meshEffect = {};
    g_transparentEffect = {};
    g_renderList.clear();
}

class GraphicsLifecycleOnTheMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetContent();
        ASSERT_TRUE(window.Opened()) << "the main window could not be opened";
        ASSERT_THAT(watch.Texts(), IsEmpty());
    }
    void TearDown() override { ResetContent(); }

    // Declared first, so that it watches the window's creation and outlives its destruction.
    MessageBoxWatch watch;
    ProgramMainWindow window;
};

TEST_F(GraphicsLifecycleOnTheMainWindow, StartUpLoadsTheShippedContent)
{
    ASSERT_TRUE(InitializeGraphics());

    EXPECT_THAT(watch.Texts(), IsEmpty());
    EXPECT_EQ(g_renderingWindow, g_mainWindow);
    ASSERT_NE(g_renderingContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), g_renderingContext);
    EXPECT_EQ(wglGetCurrentDC(), g_deviceContext);

    // The state the first frame starts from.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);

    const auto isVertexArray = OpenGlFunctionFromAddress<IsVertexArrayFunction>(wglGetProcAddress("glIsVertexArray"));
    ASSERT_NE(isVertexArray, nullptr);
    ExpectLoadedMesh(g_torusMesh, "data/torus.mesh", isVertexArray);
    ExpectLoadedMesh(g_floorMesh, "data/floor.mesh", isVertexArray);
    ExpectLoadedMesh(g_transparentObjectMesh, "data/transparentObject.mesh", isVertexArray);
    EXPECT_NE(g_torusMesh.vertexArrayId, g_floorMesh.vertexArrayId);
    EXPECT_NE(g_floorMesh.vertexArrayId, g_transparentObjectMesh.vertexArrayId);

    ExpectLoadedEffect(g_meshEffect, "data/mesheffect.effect");
    ExpectLoadedEffect(g_transparentEffect, "data/transparentEffect.effect");
    EXPECT_NE(g_meshEffect.programId, g_transparentEffect.programId);

    EXPECT_THAT(g_renderList, ElementsAre(&g_torusObject, &g_floorObject, &g_transparentObject));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsLifecycleOnTheMainWindow, ShutDownReleasesEverything)
{
    ASSERT_TRUE(InitializeGraphics());
    ASSERT_THAT(watch.Texts(), IsEmpty());

    ShutDownGraphics();

    EXPECT_THAT(watch.Texts(), IsEmpty()) << "every deletion succeeded";
    ExpectEverythingReleased();

    ShutDownGraphics();

    EXPECT_THAT(watch.Texts(), IsEmpty());
    ExpectEverythingReleased();
}

// A working directory without data/: the first mesh fails, and the real context goes again.
TEST_F(GraphicsLifecycleOnTheMainWindow, FailedStartUpReleasesTheContext)
{
    const TemporaryFolder folder;
    bool started = true;
    {
        const WorkingDirectory workingDirectory(folder.Path());
        ASSERT_TRUE(workingDirectory.Entered());

        started = InitializeGraphics();
    }

    EXPECT_FALSE(started);
    EXPECT_THAT(watch.Texts(), ElementsAre("The mesh file \"data/torus.mesh\" couldn't be opened for reading"));
    ExpectEverythingReleased();
    EXPECT_THAT(g_renderList, IsEmpty());
}
} // namespace
