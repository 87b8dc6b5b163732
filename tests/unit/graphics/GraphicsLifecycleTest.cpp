#include "graphics/GraphicsLifecycle.h"

#include "app/MainWindow.h"
#include "formats/EffectData.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "scene/SceneObjects.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"
#include "support/CaseNames.h"
#include "support/FakeHandles.h"
#include "support/FakeOpenGlTable.h"
#include "support/GraphicsRecords.h"
#include "support/MeshBytes.h"
#include "support/SystemTexts.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace
{
using test_cases::operator<<;

// The fake hands out OpenGL names from 1 in the order they are asked for: each mesh takes a
// vertex array and two buffers, each effect a program and its two shaders.
const GLuint kTorusVertexArray = 1;
const GLuint kFloorVertexArray = 4;
const GLuint kTransparentVertexArray = 7;
const GLuint kMeshProgram = 10;
const GLuint kTransparentProgram = 13;

// Each mesh has its own counts, so that the records show which file went where.
const std::uint32_t kTorusVertices = 3;
const std::uint32_t kFloorVertices = 4;
const std::uint32_t kTransparentVertices = 5;
const std::uint8_t kMeshRenderStates = 0x0E;
const std::uint8_t kTransparentRenderStates = 0x0F;

const char* const kMeshFragmentPath = "data/shaders/mesh.frag";
const char* const kMeshVertexPath = "data/shaders/mesh.vert";
const char* const kTransparentFragmentPath = "data/shaders/transparent.frag";
const char* const kTransparentVertexPath = "data/shaders/transparent.vert";

std::string EffectFileBytes(const char* fragmentPath, const char* vertexPath, std::uint8_t renderStates)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(EncodeEffectFile({fragmentPath, vertexPath, renderStates}, bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string MeshFileBytes(std::uint32_t vertexCount, std::initializer_list<std::uint32_t> indices)
{
    const mesh_bytes::Bytes bytes = mesh_bytes::WellFormed(mesh_bytes::Vertices(vertexCount), indices);
    return std::string(bytes.begin(), bytes.end());
}

// What ShutDownGraphics holds when it runs: it releases exactly this.
enum class Held
{
    Nothing,
    DeviceContext,
    RenderingContext,
};

// The calls of a shut-down that deletes these names and releases what is held, in order.
std::vector<std::string> ShutDownCalls(const std::vector<GLuint>& programs, const std::vector<GLuint>& vertexArrays,
                                       Held held)
{
    std::vector<std::string> calls;
    for (std::size_t index = 0; index < programs.size(); ++index)
    {
        calls.insert(calls.end(), {"glDeleteProgram", "glGetError"});
    }
    for (std::size_t index = 0; index < vertexArrays.size(); ++index)
    {
        calls.insert(calls.end(), {"glDeleteVertexArrays", "glGetError"});
    }
    if (held == Held::RenderingContext)
    {
        calls.insert(calls.end(), {"wglMakeCurrent", "wglDeleteContext"});
    }
    if (held != Held::Nothing)
    {
        calls.push_back("ReleaseDC");
    }
    return calls;
}

// The data/ folder of a working directory of its own, with three small meshes, the two effects
// and their shaders; the test runs in it and leaves it again.
class GraphicsLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        ResetProgramState();
        WriteContent();
        ASSERT_TRUE(workingDirectory.Entered());
    }
    void TearDown() override
    {
        StopFailingAllocations();
        ResetProgramState();
    }

    static void ResetProgramState()
    {
        g_torusMesh = {};
        g_floorMesh = {};
        g_transparentObjectMesh = {};
        g_meshEffect = {};
        g_transparentEffect = {};
        g_torusObject = {};
        g_floorObject = {};
        g_transparentObject = {};
        // Its storage goes too, as at program start, so that building the list allocates.
        RenderList().swap(g_renderList);
        g_mainWindow = kWindow;
        g_renderingWindow = nullptr;
        g_deviceContext = nullptr;
        g_renderingContext = nullptr;
        ClearOpenGlFunctionTable();
    }

    void WriteContent() const
    {
        folder.AddFolder("data/shaders");
        folder.Write("data/torus.mesh", MeshFileBytes(kTorusVertices, {0, 1, 2}));
        folder.Write("data/floor.mesh", MeshFileBytes(kFloorVertices, {0, 1, 2, 2, 3, 0}));
        folder.Write("data/transparentObject.mesh", MeshFileBytes(kTransparentVertices, {0, 1, 2, 2, 3, 4, 4, 0, 2}));
        folder.Write("data/mesheffect.effect", EffectFileBytes(kMeshFragmentPath, kMeshVertexPath, kMeshRenderStates));
        folder.Write("data/transparentEffect.effect",
                     EffectFileBytes(kTransparentFragmentPath, kTransparentVertexPath, kTransparentRenderStates));
        folder.Write(kMeshFragmentPath, "void main() { /* mesh fragment */ }\n");
        folder.Write(kMeshVertexPath, "void main() { /* mesh vertex */ }\n");
        folder.Write(kTransparentFragmentPath, "void main() { /* transparent fragment */ }\n");
        folder.Write(kTransparentVertexPath, "void main() { /* transparent vertex */ }\n");
    }

    void Remove(const std::string& name) const { ASSERT_TRUE(std::filesystem::remove(folder.PathOf(name))) << name; }

    // The arguments of the shut-down's calls from `from` on: the names deleted in order, the
    // context unset on the device context and deleted, the device context given back.
    static void ExpectShutDownArguments(std::size_t from, const std::vector<GLuint>& programs,
                                        const std::vector<GLuint>& vertexArrays)
    {
        std::vector<GLuint> deletedPrograms;
        std::vector<GLuint> deletedVertexArrays;
        const std::vector<fake::Call>& calls = fake::Calls();
        for (std::size_t index = from; index < calls.size(); ++index)
        {
            const fake::Call& call = calls[index];
            if (call.function == "glDeleteProgram")
            {
                deletedPrograms.push_back(static_cast<GLuint>(call.Argument(0)));
            }
            else if (call.function == "glDeleteVertexArrays")
            {
                EXPECT_EQ(call.Argument(0), 1) << "one vertex array per call";
                deletedVertexArrays.push_back(static_cast<GLuint>(call.Argument(2)));
            }
        }
        ExpectReleaseArguments(from);
        EXPECT_THAT(deletedPrograms, ElementsAreArray(programs));
        EXPECT_THAT(deletedVertexArrays, ElementsAreArray(vertexArrays));
    }

    // What every shut-down leaves: no names in the records, no handles, nothing alive in the
    // fake driver, no current context.
    static void ExpectEverythingReleased()
    {
        ExpectGraphicsRecordsCleared();
        EXPECT_EQ(fake::Windows().currentContext, nullptr);
        EXPECT_THAT(fake::OpenGl().livePrograms, IsEmpty());
        EXPECT_THAT(fake::OpenGl().liveVertexArrays, IsEmpty());
        EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty());
        EXPECT_THAT(fake::OpenGl().liveBuffers, IsEmpty());
    }

    TemporaryFolder folder;
    WorkingDirectory workingDirectory{folder.Path()};
};

// Start-up, step by step: each test looks at one step of the same successful start-up, and the
// first at the order of the steps.
class GraphicsStartUpTest : public GraphicsLifecycleTest
{
protected:
    void SetUp() override
    {
        GraphicsLifecycleTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        fake::On("glEnable").ThenRuns([this] { listAtEnable.push_back(g_renderList); });
        fake::On("glEnable").ThenRuns([this] { listAtEnable.push_back(g_renderList); });
        for (int lookUp = 0; lookUp < 6; ++lookUp)
        {
            fake::On("glGetUniformLocation").ThenRuns([this] { listAtLookUp.push_back(g_renderList); });
        }

        ASSERT_TRUE(InitializeGraphics());
    }

    // The render list as it was at each glEnable, and at each uniform lookup of the effects.
    std::vector<RenderList> listAtEnable;
    std::vector<RenderList> listAtLookUp;
};

TEST_F(GraphicsStartUpTest, TakesItsStepsInOrder)
{
    // The context on the main window, made current, then the entry points, then the meshes.
    EXPECT_THAT(CallNamesBetween(0, "wglGetProcAddress"),
                ElementsAre("GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext", "wglMakeCurrent",
                            "wglGetCurrentContext"));
    const std::size_t firstMeshCall = IndexOfCall("glGenVertexArrays");
    EXPECT_THAT(CallNamesBetween(IndexOfCall("wglGetProcAddress"), "glGenVertexArrays"),
                ElementsAreArray(std::vector<std::string>(29, "wglGetProcAddress")));
    EXPECT_LT(firstMeshCall, IndexOfCall("glEnable"));

    // The first depth state right after the last mesh's clean-up and right before the first
    // effect, with no error check after it.
    const std::size_t depthState = IndexOfCall("glEnable");
    ASSERT_GE(depthState, 2u);
    std::vector<std::string> aroundDepthState = fake::CallNamesFrom(depthState - 2);
    aroundDepthState.resize(std::min<std::size_t>(aroundDepthState.size(), 6));
    EXPECT_THAT(aroundDepthState, ElementsAre("glDeleteBuffers", "glGetError", "glEnable", "glDepthMask", "glDepthFunc",
                                              "glCreateProgram"));

    // The scene is built after the last uniform lookup and before culling is switched on, which
    // is the last call of all, unchecked.
    EXPECT_THAT(listAtLookUp, ElementsAreArray(std::vector<RenderList>(6)));
    const RenderList built{&g_torusObject, &g_floorObject, &g_transparentObject};
    EXPECT_THAT(listAtEnable, ElementsAre(RenderList{}, built));
    const std::vector<std::string> names = fake::CallNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "glGetUniformLocation");
    EXPECT_EQ(names.back(), "glEnable");
}

TEST_F(GraphicsStartUpTest, ReportsNothing)
{
    ExpectRendererReports({});
}

TEST_F(GraphicsStartUpTest, MakesTheContextOnTheMainWindow)
{
    EXPECT_EQ(g_renderingWindow, kWindow);
    EXPECT_EQ(fake::CallsTo("GetDC").at(0).Argument(0), Number(kWindow));
}

TEST_F(GraphicsStartUpTest, LoadsEveryEntryPoint)
{
    EXPECT_EQ(fake::CountOf("wglGetProcAddress"), 29u);
    EXPECT_NE(glUseProgram, nullptr) << "the function table is loaded";
}

TEST_F(GraphicsStartUpTest, LoadsTheThreeMeshesInOrder)
{
    // The first vertex array went to the torus.
    const std::vector<fake::Call> generated = fake::CallsTo("glGenVertexArrays");
    ASSERT_EQ(generated.size(), 3u);
    EXPECT_EQ(g_torusMesh.vertexArrayId, generated[0].Argument(2));
    EXPECT_EQ(g_floorMesh.vertexArrayId, generated[1].Argument(2));
    EXPECT_EQ(g_transparentObjectMesh.vertexArrayId, generated[2].Argument(2));
    EXPECT_EQ(g_torusMesh.vertexCount, kTorusVertices);
    EXPECT_EQ(g_torusMesh.triangleCount, 1u);
    EXPECT_EQ(g_floorMesh.vertexCount, kFloorVertices);
    EXPECT_EQ(g_floorMesh.triangleCount, 2u);
    EXPECT_EQ(g_transparentObjectMesh.vertexCount, kTransparentVertices);
    EXPECT_EQ(g_transparentObjectMesh.triangleCount, 3u);
}

TEST_F(GraphicsStartUpTest, SetsTheFirstDepthState)
{
    const std::size_t depthState = IndexOfCall("glEnable");
    EXPECT_EQ(fake::Calls().at(depthState).Argument(0), GL_DEPTH_TEST);
    EXPECT_EQ(fake::Calls().at(depthState + 1).Argument(0), GL_TRUE);
    EXPECT_EQ(fake::Calls().at(depthState + 2).Argument(0), GL_LEQUAL);
}

TEST_F(GraphicsStartUpTest, LoadsBothEffectsInOrder)
{
    // Each with its own shaders.
    EXPECT_EQ(fake::CountOf("glCreateProgram"), 2u);
    std::vector<std::string> opened;
    for (const fake::Call& call : fake::CallsTo("CreateFileA"))
    {
        opened.push_back(call.Text(0));
    }
    EXPECT_THAT(opened,
                ElementsAre(kMeshFragmentPath, kMeshVertexPath, kTransparentFragmentPath, kTransparentVertexPath));
    EXPECT_EQ(g_meshEffect.programId, kMeshProgram);
    EXPECT_EQ(g_meshEffect.renderStates, kMeshRenderStates);
    EXPECT_EQ(g_transparentEffect.programId, kTransparentProgram);
    EXPECT_EQ(g_transparentEffect.renderStates, kTransparentRenderStates);
    EXPECT_EQ(g_transparentEffect.viewToScreenLocation, 2);
}

TEST_F(GraphicsStartUpTest, BuildsTheSceneFromTheRecords)
{
    const RenderList built{&g_torusObject, &g_floorObject, &g_transparentObject};
    EXPECT_EQ(g_renderList, built);
    // The scene objects carry copies of the loaded records.
    EXPECT_EQ(g_torusObject.mesh.vertexArrayId, g_torusMesh.vertexArrayId);
    EXPECT_EQ(g_floorObject.mesh.vertexArrayId, g_floorMesh.vertexArrayId);
    EXPECT_EQ(g_transparentObject.mesh.vertexArrayId, g_transparentObjectMesh.vertexArrayId);
    EXPECT_EQ(g_torusObject.effect.programId, kMeshProgram);
    EXPECT_EQ(g_floorObject.effect.programId, kMeshProgram);
    EXPECT_EQ(g_transparentObject.effect.programId, kTransparentProgram);
}

TEST_F(GraphicsStartUpTest, SwitchesOnFaceCulling)
{
    ASSERT_FALSE(fake::Calls().empty());
    EXPECT_EQ(fake::Calls().back().Argument(0), GL_CULL_FACE);
    EXPECT_EQ(fake::CountOf("glEnable"), 2u);
}

TEST_F(GraphicsStartUpTest, KeepsWhatTheFramesNeed)
{
    // What stays alive for the frames and for shut-down.
    EXPECT_EQ(g_deviceContext, kDeviceContext);
    EXPECT_EQ(g_renderingContext, kRenderingContext);
    EXPECT_EQ(fake::Windows().currentContext, kRenderingContext);
    EXPECT_THAT(fake::OpenGl().livePrograms, ElementsAre(kMeshProgram, kTransparentProgram));
    EXPECT_THAT(fake::OpenGl().liveVertexArrays,
                ElementsAre(kTorusVertexArray, kFloorVertexArray, kTransparentVertexArray));
    EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty()) << "each effect keeps only its program";
}

// A step that fails ends start-up: it has reported, and the shut-down that follows at once
// releases exactly what the steps before it created.
struct StartUpFailure
{
    const char* name;
    // Makes the step fail; runs in the working directory, before start-up.
    std::function<void()> arrange;
    std::function<std::string()> report;
    // What the failing step itself calls after its report, before the shut-down.
    std::vector<std::string> cleanUpInsideStep;
    std::vector<GLuint> deletedPrograms;
    std::vector<GLuint> deletedVertexArrays;
    Held held;
    // How far start-up got: the meshes whose vertex array was made, the effects whose program
    // was asked for. A mesh file that is read makes a vertex array, and an effect asks for its
    // program before it opens its file, so these also count the files opened.
    std::size_t meshesStarted;
    std::size_t effectsStarted;
};

class GraphicsStartUpFailureTest : public GraphicsLifecycleTest, public ::testing::WithParamInterface<StartUpFailure>
{
};

// The position of the first call after the last message box.
std::size_t IndexAfterLastReport()
{
    const std::vector<std::string> names = fake::CallNames();
    const auto lastBox = std::find(names.rbegin(), names.rend(), std::string("MessageBoxA"));
    return static_cast<std::size_t>(names.rend() - lastBox);
}

TEST_P(GraphicsStartUpFailureTest, ReleasesWhatCameBeforeAndStops)
{
    const StartUpFailure& failure = GetParam();
    failure.arrange();

    EXPECT_FALSE(InitializeGraphics());

    ExpectRendererReports({failure.report()});
    const std::size_t afterReport = IndexAfterLastReport();
    EXPECT_THAT(fake::CallNamesFrom(afterReport),
                ElementsAreArray(
                    Concatenated(failure.cleanUpInsideStep,
                                 ShutDownCalls(failure.deletedPrograms, failure.deletedVertexArrays, failure.held))));
    ExpectShutDownArguments(afterReport, failure.deletedPrograms, failure.deletedVertexArrays);
    ExpectEverythingReleased();

    EXPECT_EQ(fake::CountOf("glGenVertexArrays"), failure.meshesStarted);
    EXPECT_EQ(fake::CountOf("glCreateProgram"), failure.effectsStarted);
    const std::size_t depthStateSet = failure.effectsStarted > 0 ? 1 : 0;
    EXPECT_EQ(fake::CountOf("glDepthFunc"), depthStateSet) << "the first depth state comes between meshes and effects";
    EXPECT_EQ(fake::CountOf("glEnable"), depthStateSet) << "culling is never switched on";
    EXPECT_THAT(g_renderList, IsEmpty());
}

std::function<void()> Missing(const char* path)
{
    return [path] { ASSERT_TRUE(std::filesystem::remove(path)) << path; };
}

std::function<std::string()> Text(const std::string& text)
{
    return [text] { return text; };
}

const std::string kLinkLog = "error: the stages do not match";
const std::vector<std::string> kNoCleanUp;
const std::vector<GLuint> kNone;
const std::vector<GLuint> kBothPrograms{kMeshProgram, kTransparentProgram};
const std::vector<GLuint> kAllVertexArrays{kTorusVertexArray, kFloorVertexArray, kTransparentVertexArray};

INSTANTIATE_TEST_SUITE_P(
    Steps, GraphicsStartUpFailureTest,
    ::testing::Values(
        StartUpFailure{"NoDeviceContext", [] { fake::On("GetDC").Returns({0}); },
                       Text("Windows failed to get the device context"), kNoCleanUp, kNone, kNone, Held::Nothing, 0, 0},
        StartUpFailure{
            "NoPixelFormatChosen", [] { fake::On("ChoosePixelFormat").Fails(0, ERROR_INVALID_PIXEL_FORMAT); },
            []
            { return "Windows couldn't choose the closest pixel format: " + SystemText(ERROR_INVALID_PIXEL_FORMAT); },
            kNoCleanUp, kNone, kNone, Held::DeviceContext, 0, 0},
        StartUpFailure{
            "PixelFormatNotSet", [] { fake::On("SetPixelFormat").Fails(FALSE, ERROR_INVALID_PIXEL_FORMAT); },
            [] { return "Windows couldn't set the desired pixel format: " + SystemText(ERROR_INVALID_PIXEL_FORMAT); },
            kNoCleanUp, kNone, kNone, Held::DeviceContext, 0, 0},
        StartUpFailure{"NoRenderingContext", [] { fake::On("wglCreateContext").Fails(0, ERROR_NOT_ENOUGH_MEMORY); },
                       [] {
                           return "Windows failed to create an OpenGL rendering context: " +
                                  SystemText(ERROR_NOT_ENOUGH_MEMORY);
                       },
                       kNoCleanUp, kNone, kNone, Held::DeviceContext, 0, 0},
        StartUpFailure{"RenderingContextNotMadeCurrent",
                       [] { fake::On("wglMakeCurrent").Fails(FALSE, ERROR_INVALID_HANDLE); },
                       [] {
                           return "Windows failed to set the current OpenGL rendering context: " +
                                  SystemText(ERROR_INVALID_HANDLE);
                       },
                       kNoCleanUp, kNone, kNone, Held::RenderingContext, 0, 0},
        StartUpFailure{"EntryPointsWithoutACurrentContext", [] { fake::On("wglGetCurrentContext").Returns({0}); },
                       Text("OpenGL extensions can't be loaded without a current OpenGL context"), kNoCleanUp, kNone,
                       kNone, Held::RenderingContext, 0, 0},
        StartUpFailure{"EntryPointMissing", [] { fake::OpenGl().procAddressOverrides["glUseProgram"] = 0; },
                       []
                       {
                           return "Windows failed to find the address of the OpenGL function \"glUseProgram\": " +
                                  SystemText(ERROR_PROC_NOT_FOUND);
                       },
                       kNoCleanUp, kNone, kNone, Held::RenderingContext, 0, 0},
        StartUpFailure{"EntryPointMissingWithoutCode",
                       [] { fake::OpenGl().procAddressOverrides["glVertexAttribPointer"] = 3; },
                       Text("Windows failed to find the address of the OpenGL function \"glVertexAttribPointer\""),
                       kNoCleanUp, kNone, kNone, Held::RenderingContext, 0, 0},
        StartUpFailure{"TorusMeshMissing", Missing("data/torus.mesh"),
                       Text("The mesh file \"data/torus.mesh\" couldn't be opened for reading"), kNoCleanUp, kNone,
                       kNone, Held::RenderingContext, 0, 0},
        StartUpFailure{"FloorMeshMissing",
                       Missing("data/floor.mesh"),
                       Text("The mesh file \"data/floor.mesh\" couldn't be opened for reading"),
                       kNoCleanUp,
                       kNone,
                       {kTorusVertexArray},
                       Held::RenderingContext,
                       1,
                       0},
        StartUpFailure{"TransparentObjectMeshMissing",
                       Missing("data/transparentObject.mesh"),
                       Text("The mesh file \"data/transparentObject.mesh\" couldn't be opened for reading"),
                       kNoCleanUp,
                       kNone,
                       {kTorusVertexArray, kFloorVertexArray},
                       Held::RenderingContext,
                       2,
                       0},
        // The floor's vertex array exists when its vertex buffer fails: shut-down deletes it too.
        StartUpFailure{"FloorVertexBufferNotAllocated",
                       [] {
                           fake::On("glBufferData").RaisesGlError({0, 0, GL_OUT_OF_MEMORY});
                       },
                       [] { return "OpenGL failed to allocate the vertex buffer: " + GlErrorText(GL_OUT_OF_MEMORY); },
                       {"glBindVertexArray", "glGetError", "glDeleteBuffers", "glGetError"},
                       kNone,
                       {kTorusVertexArray, kFloorVertexArray},
                       Held::RenderingContext,
                       2,
                       0},
        StartUpFailure{"MeshEffectMissing",
                       Missing("data/mesheffect.effect"),
                       Text("Failed to open the effect file data/mesheffect.effect"),
                       kNoCleanUp,
                       {kMeshProgram},
                       kAllVertexArrays,
                       Held::RenderingContext,
                       3,
                       1},
        StartUpFailure{"MeshEffectNotLinked",
                       []
                       {
                           fake::OpenGl().linkStatuses = {GL_FALSE};
                           fake::OpenGl().programInfoLog = kLinkLog;
                       },
                       [] { return "The program failed to link:\n" + kLinkLog; },
                       kNoCleanUp,
                       {kMeshProgram},
                       kAllVertexArrays,
                       Held::RenderingContext,
                       3,
                       1},
        StartUpFailure{"TransparentProgramNotCreated",
                       []
                       { fake::On("glLinkProgram").ThenRuns([] { fake::OpenGl().createProgramReturnsZero = true; }); },
                       Text("OpenGL failed to create a program"),
                       kNoCleanUp,
                       {kMeshProgram},
                       kAllVertexArrays,
                       Held::RenderingContext,
                       3,
                       2},
        StartUpFailure{"TransparentEffectMissing", Missing("data/transparentEffect.effect"),
                       Text("Failed to open the effect file data/transparentEffect.effect"), kNoCleanUp, kBothPrograms,
                       kAllVertexArrays, Held::RenderingContext, 3, 2},
        StartUpFailure{"TransparentEffectNotLinked",
                       []
                       {
                           fake::OpenGl().linkStatuses = {GL_TRUE, GL_FALSE};
                           fake::OpenGl().programInfoLog = kLinkLog;
                       },
                       [] { return "The program failed to link:\n" + kLinkLog; }, kNoCleanUp, kBothPrograms,
                       kAllVertexArrays, Held::RenderingContext, 3, 2},
        // Without its list the scene has nothing to draw.
        StartUpFailure{"RenderListNotAllocated",
                       []
                       {
                           // The lookups answer from the script, without a map lookup of their
                           // own, so that the next allocation after the last one is the list's.
                           fake::On("glGetUniformLocation").Returns({0, 1, 2, 0, 1, 2});
                           for (int lookUp = 0; lookUp < 5; ++lookUp)
                           {
                               fake::On("glGetUniformLocation").ThenRuns([] {});
                           }
                           fake::On("glGetUniformLocation").ThenRuns([] { FailNextAllocation(); });
                       },
                       Text("There is not enough memory for the render list"), kNoCleanUp, kBothPrograms,
                       kAllVertexArrays, Held::RenderingContext, 3, 2}),
    test_cases::ByName());

TEST_F(GraphicsLifecycleTest, FailedStartUpKeepsLoadedValues)
{
    Remove("data/transparentEffect.effect");

    EXPECT_FALSE(InitializeGraphics());

    EXPECT_EQ(g_torusMesh.vertexCount, kTorusVertices);
    EXPECT_EQ(g_transparentObjectMesh.triangleCount, 3u);
    EXPECT_EQ(g_meshEffect.renderStates, kMeshRenderStates);
    EXPECT_EQ(g_meshEffect.localToWorldLocation, 0);
    EXPECT_EQ(g_meshEffect.viewToScreenLocation, 2);
    EXPECT_EQ(g_transparentEffect.localToWorldLocation, -1) << "never looked up";
}

// Running out of memory: each allocation of a start-up fails in turn

// A start-up that fails, or goes on, for a reason of its own; each of its allocations is then
// made to fail in a run of its own, and memory is made to run out for good from each of them on.
struct OutOfMemoryStartUp
{
    const char* name;
    // Spoils the content in the working directory, once.
    std::function<void(const TemporaryFolder&)> spoil;
    // Scripts the fakes, before every start-up.
    std::function<void()> script;
    // What the start-up gives without a failed allocation.
    bool succeeds;
    // Every report that one failed allocation shows in place of a report of the start-up, or
    // before one: the fixed sentence of a report whose text could not be composed, or the report
    // of a step that found no memory. Each is shown by one allocation or more.
    std::vector<std::string> oneFailureReports;
    // Every report shown once memory has run out for good: the fixed sentences, and the texts
    // that are composed without memory.
    std::vector<std::string> noMemoryReports;
};

void NoScript()
{
}

void ContentAsWritten(const TemporaryFolder&)
{
}

class StartUpOutOfMemoryTest : public GraphicsLifecycleTest, public ::testing::WithParamInterface<OutOfMemoryStartUp>
{
protected:
    // A start-up from a clean slate: the fakes and the program's records as at program start.
    static void Restart()
    {
        fake::Reset();
        ResetProgramState();
        GetParam().script();
    }

    // Every report in the renderer form, and with a sentence in it.
    static void ExpectSentencesInTheRendererForm()
    {
        EXPECT_EQ(fake::DebuggerOutput(), MessageBoxTexts()) << "each box's text went to the debugger output first";
        for (const fake::MessageBoxCall& box : fake::MessageBoxes())
        {
            EXPECT_FALSE(box.text.empty()) << "an empty box";
            EXPECT_EQ(box.owner, 0);
            EXPECT_FALSE(box.caption.has_value());
            EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
        }
    }

    // Nothing is scripted to fail here, so every call that acquires something succeeded and must
    // be matched by its release; a shader file that was opened exists.
    static void ExpectNothingLeftOpen()
    {
        ExpectEverythingReleased();
        EXPECT_THAT(fake::Heap().liveBlocks, IsEmpty()) << "a source, log or file buffer";
        EXPECT_EQ(fake::CountOf("ReleaseDC"), fake::CountOf("GetDC"));
        EXPECT_EQ(fake::CountOf("wglDeleteContext"), fake::CountOf("wglCreateContext"));
        std::size_t filesOpened = 0;
        for (const fake::Call& open : fake::CallsTo("CreateFileA"))
        {
            filesOpened += std::filesystem::exists(open.Text(0)) ? 1 : 0;
        }
        EXPECT_EQ(fake::CountOf("CloseHandle"), filesOpened);
    }

    // A start-up that succeeded holds the scene and nothing more; shutting it down then releases
    // everything.
    static void ExpectTheSceneThenShutDown()
    {
        EXPECT_EQ(g_renderList.size(), 3u);
        EXPECT_EQ(fake::OpenGl().livePrograms.size(), 2u);
        EXPECT_EQ(fake::OpenGl().liveVertexArrays.size(), 3u);
        EXPECT_THAT(fake::OpenGl().liveShaders, IsEmpty());
        EXPECT_THAT(fake::OpenGl().liveBuffers, IsEmpty());
        ShutDownGraphics();
    }

    // What the start-up shows and gives without a failed allocation, and how many allocations it
    // makes.
    struct Baseline
    {
        std::vector<std::string> reports;
        bool succeeded = false;
        std::size_t allocations = 0;
    };

    // Spoils the content, then starts up twice without a failed allocation.
    void StartUpWithoutFailure(Baseline& baseline) const
    {
        GetParam().spoil(folder);
        ASSERT_FALSE(HasFatalFailure());
        // A first start-up, so that what is set up once in a process (such as a stream's locale)
        // has been; only then does every start-up allocate alike.
        Restart();
        InitializeGraphics();
        ShutDownGraphics();

        Restart();
        const std::size_t allocationsBefore = AllocationsMadeSoFar();
        baseline.succeeded = InitializeGraphics();
        baseline.allocations = AllocationsMadeSoFar() - allocationsBefore;
        baseline.reports = MessageBoxTexts();
        ASSERT_EQ(baseline.succeeded, GetParam().succeeds);
        ASSERT_FALSE(baseline.reports.empty());
        ExpectSentencesInTheRendererForm();
        ShutDownGraphics();
        ASSERT_GT(baseline.allocations, 0u);
        std::printf("[          ] %s: %zu allocations\n", GetParam().name, baseline.allocations);
    }
};

std::string Listed(const std::vector<std::string>& texts)
{
    std::string listed;
    for (const std::string& text : texts)
    {
        listed += "\n  \"" + text + "\"";
    }
    return listed.empty() ? " none" : listed;
}

// The reports of a run whose allocation failed, beside those of the same start-up without the
// failure. Up to the failure they are the same. From there on the failure adds its own report
// (its fixed sentence when its text could not be composed), which either takes the place of the
// report being composed or comes before the ones that follow; or start-up stops there, with that
// report last. A run that shows just what the baseline shows ends as the baseline does.
void ExpectReportsBesideTheBaseline(const std::vector<std::string>& reports, bool succeeded,
                                    const std::vector<std::string>& baseline, bool baselineSucceeded,
                                    std::size_t reportsBeforeTheFailure)
{
    SCOPED_TRACE("reports:" + Listed(reports) + "\nwithout the failure:" + Listed(baseline) +
                 "\nmade before it: " + std::to_string(reportsBeforeTheFailure));
    ASSERT_LE(reportsBeforeTheFailure, baseline.size());
    ASSERT_GE(reports.size(), reportsBeforeTheFailure);
    const auto splitAt = static_cast<std::ptrdiff_t>(reportsBeforeTheFailure);
    EXPECT_TRUE(std::equal(baseline.begin(), baseline.begin() + splitAt, reports.begin()));

    const std::vector<std::string> after(reports.begin() + splitAt, reports.end());
    const std::vector<std::string> baselineAfter(baseline.begin() + splitAt, baseline.end());
    if (after == baselineAfter)
    {
        EXPECT_EQ(succeeded, baselineSucceeded);
        return;
    }
    ASSERT_FALSE(after.empty()) << "a report went missing";
    const std::vector<std::string> rest(after.begin() + 1, after.end());
    const bool inPlace =
        !baselineAfter.empty() && rest == std::vector<std::string>(baselineAfter.begin() + 1, baselineAfter.end());
    const bool before = rest == baselineAfter;
    const bool stopped = rest.empty() && !succeeded;
    EXPECT_TRUE(inPlace || before || stopped) << "one report for the failure, and the rest as before";
    if (succeeded != baselineSucceeded)
    {
        EXPECT_TRUE(stopped) << "start-up ends differently only when it stops at the failure";
    }
}

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The report of the failure, when the reports are not just those of the baseline: the first one
// after those made before the failure.
std::optional<std::string> ReportOfTheFailure(const std::vector<std::string>& reports,
                                              const std::vector<std::string>& baseline,
                                              std::size_t reportsBeforeTheFailure)
{
    const auto splitAt = static_cast<std::ptrdiff_t>(reportsBeforeTheFailure);
    if (reports.size() <= reportsBeforeTheFailure || baseline.size() < reportsBeforeTheFailure ||
        std::equal(reports.begin() + splitAt, reports.end(), baseline.begin() + splitAt, baseline.end()))
    {
        return std::nullopt;
    }
    return reports[reportsBeforeTheFailure];
}

// The reports after the longest run that the start-up shares with the baseline.
std::vector<std::string> ReportsAfterTheBaseline(const std::vector<std::string>& reports,
                                                 const std::vector<std::string>& baseline)
{
    const auto shared = std::mismatch(reports.begin(), reports.end(), baseline.begin(), baseline.end()).first;
    return std::vector<std::string>(shared, reports.end());
}

TEST_P(StartUpOutOfMemoryTest, EachFailedAllocationIsReported)
{
    Baseline baseline;
    ASSERT_NO_FATAL_FAILURE(StartUpWithoutFailure(baseline));

    std::set<std::string> shown;
    for (std::size_t failing = 0; failing < baseline.allocations; ++failing)
    {
        SCOPED_TRACE("allocation " + std::to_string(failing + 1) + " of " + std::to_string(baseline.allocations) +
                     " fails");
        Restart();
        FailOneAllocationAfter(static_cast<int>(failing));
        const bool succeeded = InitializeGraphics();
        ASSERT_FALSE(AllocationFailureIsPending()) << "every start-up allocates alike";

        const std::vector<fake::Call>& calls = fake::Calls();
        const auto failedAt = calls.begin() + static_cast<std::ptrdiff_t>(CallsRecordedAtTheFailedAllocation());
        const auto reportsBefore = static_cast<std::size_t>(std::count_if(
            calls.begin(), failedAt, [](const fake::Call& call) { return call.function == "MessageBoxA"; }));
        ExpectSentencesInTheRendererForm();
        ExpectReportsBesideTheBaseline(MessageBoxTexts(), succeeded, baseline.reports, baseline.succeeded,
                                       reportsBefore);
        if (const std::optional<std::string> report =
                ReportOfTheFailure(MessageBoxTexts(), baseline.reports, reportsBefore))
        {
            EXPECT_TRUE(Holds(GetParam().oneFailureReports, *report)) << "not a report of the table: " << *report;
            shown.insert(*report);
        }
        if (succeeded)
        {
            ExpectTheSceneThenShutDown();
        }
        else
        {
            EXPECT_THAT(g_renderList, IsEmpty());
        }
        ExpectNothingLeftOpen();
    }
    EXPECT_THAT(shown, UnorderedElementsAreArray(GetParam().oneFailureReports));
}

// From some allocation on, none succeeds: every report from there on is one that needs no memory.
TEST_P(StartUpOutOfMemoryTest, NoMemoryShowsFixedSentences)
{
    Baseline baseline;
    ASSERT_NO_FATAL_FAILURE(StartUpWithoutFailure(baseline));

    std::set<std::string> shown;
    for (std::size_t firstFailing = 0; firstFailing < baseline.allocations; ++firstFailing)
    {
        SCOPED_TRACE("allocations fail from " + std::to_string(firstFailing + 1) + " of " +
                     std::to_string(baseline.allocations) + " on");
        Restart();
        FailEveryAllocationAfter(static_cast<int>(firstFailing));
        const bool succeeded = InitializeGraphics();
        StopFailingAllocations();

        ExpectSentencesInTheRendererForm();
        const std::vector<std::string> reports = ReportsAfterTheBaseline(MessageBoxTexts(), baseline.reports);
        EXPECT_FALSE(reports.empty()) << "memory that runs out is reported";
        for (const std::string& report : reports)
        {
            EXPECT_TRUE(Holds(GetParam().noMemoryReports, report)) << "not a report of the table: " << report;
            shown.insert(report);
        }
        EXPECT_FALSE(succeeded);
        EXPECT_THAT(g_renderList, IsEmpty());
        ExpectNothingLeftOpen();
    }
    EXPECT_THAT(shown, UnorderedElementsAreArray(GetParam().noMemoryReports));
}

// What one failed allocation shows while the three meshes load, and while the first effect loads
// with its stages (the byte counts are those of the files that WriteContent writes).
const std::vector<std::string> kMeshesOutOfMemory{
    "There isn't enough memory to read the mesh file \"data/torus.mesh\"",
    "Failed to allocate 68 bytes to read the mesh file \"data/torus.mesh\"",
    "There isn't enough memory to read the mesh file \"data/floor.mesh\"",
    "Failed to allocate 96 bytes to read the mesh file \"data/floor.mesh\"",
    "There isn't enough memory to read the mesh file \"data/transparentObject.mesh\"",
    "Failed to allocate 124 bytes to read the mesh file \"data/transparentObject.mesh\"",
};
const std::vector<std::string> kMeshEffectOutOfMemory{
    "Ran out of memory reading the effect file data/mesheffect.effect",
    "Failed to allocate 47 bytes to read in the effect file data/mesheffect.effect",
    "Failed to allocate 37 bytes to read in the shader program data/shaders/mesh.frag",
    "Failed to allocate 35 bytes to read in the shader program data/shaders/mesh.vert",
    "Failed to allocate 1 bytes for the compilation info of the fragment shader source code",
    "Failed to allocate 1 bytes for the compilation info of the vertex shader source code",
    "Failed to allocate 1 bytes for the link info of the program",
};

// What a start-up without memory shows while the meshes load, and while an effect loads.
const std::vector<std::string> kMeshesWithoutMemory{
    "There isn't enough memory to read a mesh file",
    "Failed to allocate the buffer to read a mesh file",
};
const std::vector<std::string> kEffectWithoutMemory{
    "An effect file couldn't be used",
    "A shader source file couldn't be read",
    "Failed to allocate 1 bytes for the compilation info of the fragment shader source code",
    "Failed to allocate 1 bytes for the compilation info of the vertex shader source code",
    "Failed to allocate 1 bytes for the link info of the program",
};

INSTANTIATE_TEST_SUITE_P(
    Content, StartUpOutOfMemoryTest,
    ::testing::Values(
        // Stops at the second mesh, after the first has made its vertex array.
        OutOfMemoryStartUp{"MalformedFloorMesh",
                           [](const TemporaryFolder& folder)
                           {
                               const mesh_bytes::Bytes bytes = mesh_bytes::Truncated(
                                   mesh_bytes::WellFormed(mesh_bytes::Vertices(kFloorVertices), {0, 1, 2, 2, 3, 0}),
                                   90);
                               folder.Write("data/floor.mesh", std::string(bytes.begin(), bytes.end()));
                           },
                           NoScript,
                           false,
                           {
                               "There isn't enough memory to read the mesh file \"data/torus.mesh\"",
                               "Failed to allocate 68 bytes to read the mesh file \"data/torus.mesh\"",
                               "There isn't enough memory to read the mesh file \"data/floor.mesh\"",
                               "Failed to allocate 90 bytes to read the mesh file \"data/floor.mesh\"",
                               "A mesh file breaks the rules of the mesh format",
                           },
                           {
                               "There isn't enough memory to read a mesh file",
                               "Failed to allocate the buffer to read a mesh file",
                               "A mesh file breaks the rules of the mesh format",
                           }},
        // Stops at the second effect, after every mesh, the first effect with both its stages,
        // and the second effect's program.
        OutOfMemoryStartUp{"MalformedTransparentEffect",
                           [](const TemporaryFolder& folder)
                           {
                               // The file ends right before its render-state byte.
                               const std::string whole = EffectFileBytes(
                                   kTransparentFragmentPath, kTransparentVertexPath, kTransparentRenderStates);
                               folder.Write("data/transparentEffect.effect", whole.substr(0, whole.size() - 1));
                           },
                           NoScript, false,
                           Concatenated(Concatenated(kMeshesOutOfMemory, kMeshEffectOutOfMemory),
                                        {
                                            "Ran out of memory reading the effect file data/transparentEffect.effect",
                                            "Failed to allocate 60 bytes to read in the effect file "
                                            "data/transparentEffect.effect",
                                            // The parse's own text could not be composed.
                                            "The effect file data/transparentEffect.effect is malformed",
                                            "An effect file couldn't be used",
                                        }),
                           Concatenated(kMeshesWithoutMemory, kEffectWithoutMemory)},
        // Goes on past the missing stage, through both links, to the scene.
        OutOfMemoryStartUp{
            "MissingTransparentFragmentShader",
            [](const TemporaryFolder& folder)
            { ASSERT_TRUE(std::filesystem::remove(folder.PathOf(kTransparentFragmentPath))); },
            NoScript, true,
            Concatenated(Concatenated(kMeshesOutOfMemory, kMeshEffectOutOfMemory),
                         {
                             "Ran out of memory reading the effect file data/transparentEffect.effect",
                             "Failed to allocate 61 bytes to read in the effect file data/transparentEffect.effect",
                             "A shader source file couldn't be read",
                             "Failed to allocate 42 bytes to read in the shader program data/shaders/transparent.vert",
                             "There is not enough memory for the render list",
                         }),
            Concatenated(Concatenated(kMeshesWithoutMemory, kEffectWithoutMemory),
                         {"There is not enough memory for the render list"})},
        // Stops at the entry points, whose loader hands its text back to be reported.
        OutOfMemoryStartUp{"MissingEntryPoint",
                           ContentAsWritten,
                           [] { fake::OpenGl().procAddressOverrides["glUseProgram"] = 0; },
                           false,
                           {"The OpenGL extensions couldn't be loaded"},
                           {"The OpenGL extensions couldn't be loaded"}}),
    test_cases::ByName());

// Shut-down

TEST_F(GraphicsLifecycleTest, ShutDownDeletesThenReleases)
{
    ASSERT_TRUE(InitializeGraphics());
    const std::size_t shutDown = fake::Calls().size();

    ShutDownGraphics();

    EXPECT_THAT(fake::CallNamesFrom(shutDown),
                ElementsAreArray(ShutDownCalls(kBothPrograms, kAllVertexArrays, Held::RenderingContext)));
    ExpectShutDownArguments(shutDown, kBothPrograms, kAllVertexArrays);
    ExpectRendererReports({});
    ExpectEverythingReleased();

    // The scene keeps its copies and its list; the records keep all but their names.
    EXPECT_EQ(g_torusObject.mesh.vertexArrayId, kTorusVertexArray);
    EXPECT_EQ(g_transparentObject.effect.programId, kTransparentProgram);
    EXPECT_EQ(g_renderList.size(), 3u);
    EXPECT_EQ(g_floorMesh.vertexCount, kFloorVertices);
    EXPECT_EQ(g_transparentEffect.renderStates, kTransparentRenderStates);
    EXPECT_EQ(g_transparentEffect.worldToViewLocation, 1);
}

// One deletion of the five fails.
struct DeletionFailure
{
    const char* name;
    const char* function;
    // The OpenGL error that each call of that function raises, in order (0: none).
    std::vector<GLenum> errors;
    // Which of the five deletions fails, counted from 0 in shut-down's order.
    std::size_t failingDeletion;
    std::function<std::string()> report;
};

class GraphicsShutDownFailureTest : public GraphicsLifecycleTest, public ::testing::WithParamInterface<DeletionFailure>
{
};

TEST_P(GraphicsShutDownFailureTest, IsReportedAndShutDownGoesOn)
{
    const DeletionFailure& failure = GetParam();
    ASSERT_TRUE(InitializeGraphics());
    const std::size_t shutDown = fake::Calls().size();
    for (GLenum error : failure.errors)
    {
        fake::On(failure.function).RaisesGlError({error});
    }

    ShutDownGraphics();

    // Every deletion is still made, the failed one's check followed by its report.
    const char* const deletions[] = {"glDeleteProgram", "glDeleteProgram", "glDeleteVertexArrays",
                                     "glDeleteVertexArrays", "glDeleteVertexArrays"};
    std::vector<std::string> expected;
    for (std::size_t deletion = 0; deletion < std::size(deletions); ++deletion)
    {
        expected.insert(expected.end(), {deletions[deletion], "glGetError"});
        if (deletion == failure.failingDeletion)
        {
            expected.insert(expected.end(), {"OutputDebugStringA", "MessageBoxA"});
        }
    }
    expected.insert(expected.end(), {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC"});
    EXPECT_THAT(fake::CallNamesFrom(shutDown), ElementsAreArray(expected));
    ExpectShutDownArguments(shutDown, kBothPrograms, kAllVertexArrays);
    ExpectRendererReports({failure.report()});
    ExpectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Deletions, GraphicsShutDownFailureTest,
    ::testing::Values(
        DeletionFailure{"FirstProgram",
                        "glDeleteProgram",
                        {GL_INVALID_VALUE},
                        0,
                        [] { return "OpenGL failed to delete the program: " + GlErrorText(GL_INVALID_VALUE); }},
        DeletionFailure{"SecondProgram",
                        "glDeleteProgram",
                        {0, GL_INVALID_OPERATION},
                        1,
                        [] { return "OpenGL failed to delete the program: " + GlErrorText(GL_INVALID_OPERATION); }},
        DeletionFailure{"FirstVertexArray",
                        "glDeleteVertexArrays",
                        {GL_INVALID_VALUE},
                        2,
                        [] { return "OpenGL failed to delete the vertex array: " + GlErrorText(GL_INVALID_VALUE); }},
        DeletionFailure{"LastVertexArray",
                        "glDeleteVertexArrays",
                        {0, 0, GL_OUT_OF_MEMORY},
                        4,
                        [] { return "OpenGL failed to delete the vertex array: " + GlErrorText(GL_OUT_OF_MEMORY); }}),
    test_cases::ByName());

TEST_F(GraphicsLifecycleTest, DeletionOutOfMemoryShowsSentence)
{
    ASSERT_TRUE(InitializeGraphics());
    fake::On("glDeleteProgram").RaisesGlError({GL_INVALID_VALUE});
    fake::On("glGetError").ThenRuns([] { FailNextAllocation(); });

    ShutDownGraphics();

    EXPECT_FALSE(AllocationFailureIsPending()) << "the report's text was the allocation that failed";
    ExpectRendererReports({"OpenGL failed to delete the program"});
    ExpectEverythingReleased();
}

TEST_F(GraphicsLifecycleTest, SecondShutDownDoesNothing)
{
    ASSERT_TRUE(InitializeGraphics());
    ShutDownGraphics();
    const std::size_t secondShutDown = fake::Calls().size();

    ShutDownGraphics();

    EXPECT_THAT(fake::CallNamesFrom(secondShutDown), IsEmpty());
    ExpectRendererReports({});
    ExpectEverythingReleased();
}

TEST_F(GraphicsLifecycleTest, ShutDownAfterFailedStartUpIsQuiet)
{
    Remove("data/floor.mesh");
    ASSERT_FALSE(InitializeGraphics());
    const std::size_t reports = fake::MessageBoxes().size();
    const std::size_t secondShutDown = fake::Calls().size();

    ShutDownGraphics();

    EXPECT_THAT(fake::CallNamesFrom(secondShutDown), IsEmpty());
    EXPECT_EQ(fake::MessageBoxes().size(), reports);
    ExpectEverythingReleased();
}

TEST_F(GraphicsLifecycleTest, NoContextOnlyReleasesTheDC)
{
    // Names without a context to delete them in: OpenGL cannot be called, so they stay. The
    // table is loaded, so that a call would be seen rather than crash.
    LoadFakeOpenGlFunctionTable();
    g_meshEffect.programId = kMeshProgram;
    g_torusMesh.vertexArrayId = kTorusVertexArray;
    g_renderingWindow = kWindow;
    g_deviceContext = kDeviceContext;

    ShutDownGraphics();

    EXPECT_THAT(fake::CallNames(), ElementsAre("ReleaseDC"));
    ExpectShutDownArguments(0, {}, {});
    ExpectRendererReports({});
    EXPECT_EQ(g_meshEffect.programId, kMeshProgram);
    EXPECT_EQ(g_torusMesh.vertexArrayId, kTorusVertexArray);
    EXPECT_EQ(g_renderingWindow, nullptr);
    EXPECT_EQ(g_deviceContext, nullptr);
}
} // namespace
