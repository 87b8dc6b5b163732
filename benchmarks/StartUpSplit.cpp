/*
 * Runs the start-up as a chain of timed steps and prints what each took. The steps are lambdas
 * joined by &&, so a failure skips those after it, and they hand their results on through the
 * program's globals: the window to the context, the meshes and effects to the scene. TimedStep
 * collects the times in g_stepTimes; MeasureStartUpSplit prints them once the chain has ended and
 * then tears down, whether or not it succeeded.
 */
#include "StartUpSplit.h"

#include "BenchmarkWindow.h"
#include "Stopwatch.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
// The steps' names and milliseconds, printed after the last one.
std::vector<std::pair<const char*, double>> g_stepTimes;

// Times one step; false when the step failed.
template <typename Step> bool TimedStep(const char* name, Step step)
{
    const double start = SecondsNow();
    const bool succeeded = step();
    // Recorded for a failed step too, so the printout ends with the step that failed.
    g_stepTimes.emplace_back(name, MillisecondsSince(start));
    return succeeded;
}

// The steps of InitializeGraphics, one by one, in its order, so that each is timed; then the
// program's first main-loop iteration.
bool StartUpStepByStep()
{
    return TimedStep("window", [] { return OpenMainWindow(); }) &&
           TimedStep("context",
                     []
                     {
                         g_renderingWindow = g_mainWindow;
                         // On Windows, OpenGL entry points can be looked up only while a context
                         // is current, hence this order.
                         return CreateRenderingContext() && LoadOpenGlFunctions(nullptr);
                     }) &&
           TimedStep("meshes",
                     []
                     {
                         return LoadMesh(g_torusMesh, "data/torus.mesh") && LoadMesh(g_floorMesh, "data/floor.mesh") &&
                                LoadMesh(g_transparentObjectMesh, "data/transparentObject.mesh");
                     }) &&
           TimedStep("effects",
                     []
                     {
                         glEnable(GL_DEPTH_TEST);
                         glDepthMask(GL_TRUE);
                         glDepthFunc(GL_LEQUAL);
                         return LoadEffect(g_meshEffect, "data/mesheffect.effect") &&
                                LoadEffect(g_transparentEffect, "data/transparentEffect.effect");
                     }) &&
           TimedStep("scene",
                     []
                     {
                         BuildScene(g_torusMesh, g_floorMesh, g_transparentObjectMesh, g_meshEffect,
                                    g_transparentEffect);
                         glEnable(GL_CULL_FACE);
                         // The scene step counts as failed when it leaves nothing to draw.
                         return !g_renderList.empty();
                     }) &&
           TimedStep("first frame",
                     []
                     {
                         g_frameClock.Tick();
                         UpdateControls();
                         RenderFrame();
                         // The result is dropped: this is a single iteration, with no loop to end.
                         DispatchOneMessage();
                         return true;
                     });
}
} // namespace

bool MeasureStartUpSplit()
{
    g_stepTimes.reserve(8);
    const bool started = StartUpStepByStep();
    double total = 0.0;
    for (const auto& [name, milliseconds] : g_stepTimes)
    {
        std::printf("%s: %.3f ms\n", name, milliseconds);
        total += milliseconds;
    }
    std::printf("total: %.3f ms\n", total);
    // Comes after the printing, so the total leaves the teardown out.
    ShutDownGraphics();
    // A null handle means there is no window to close, as after a failed window step.
    if (g_mainWindow != nullptr)
    {
        CloseMainWindow();
    }
    return started;
}
