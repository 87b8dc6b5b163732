#include "FrameRates.h"

#include "BenchmarkWindow.h"
#include "ClearAndPresent.h"
#include "FrameImage.h"
#include "SceneReplay.h"
#include "Statistics.h"
#include "Stopwatch.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/RenderingContext.h"
#include "timing/FrameClock.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// One iteration of the program's main loop, as it runs it.
void ProgramFrame()
{
    g_frameClock.Tick();
    UpdateControls();
    RenderFrame();
    DispatchOneMessage();
}

void MakeProgramContextCurrent()
{
    wglMakeCurrent(g_deviceContext, g_renderingContext);
}

// Frames per second of one loop over at least `seconds`, and at least one frame.
template <typename Frame> double FramesPerSecond(double seconds, Frame frame)
{
    long long frames = 0;
    const double start = SecondsNow();
    double elapsed = 0.0;
    do
    {
        frame();
        ++frames;
        elapsed = SecondsNow() - start;
    } while (elapsed < seconds);
    return static_cast<double>(frames) / elapsed;
}

struct Rounds
{
    std::vector<double> program;
    std::vector<double> replay;
    std::vector<double> clear;
};

// What the three loops have to do, in one place, so that a round runs them alike.
struct Loops
{
    SceneReplay& replay;
    ClearAndPresent& clear;

    double Program(double seconds) const
    {
        MakeProgramContextCurrent();
        return FramesPerSecond(seconds, ProgramFrame);
    }
    double Replay(double seconds) const
    {
        replay.MakeCurrent();
        return FramesPerSecond(seconds,
                               [this]
                               {
                                   replay.Frame();
                                   DispatchOneMessage();
                               });
    }
    double Clear(double seconds) const
    {
        clear.MakeCurrent();
        return FramesPerSecond(seconds,
                               [this]
                               {
                                   clear.Frame();
                                   DispatchOneMessage();
                               });
    }
};

// Each loop presents one frame and the window's image is read back after it.
bool ReplayPresentsTheProgramsImage(const Loops& loops, int replayCalls)
{
    MakeProgramContextCurrent();
    ProgramFrame();
    const std::vector<std::uint8_t> programImage = ReadPresentedFrame();
    loops.replay.MakeCurrent();
    loops.replay.Frame();
    const std::vector<std::uint8_t> replayImage = ReadPresentedFrame();
    loops.clear.MakeCurrent();
    loops.clear.Frame();
    const std::vector<std::uint8_t> clearImage = ReadPresentedFrame();

    const std::size_t different = CountDifferentPixels(programImage, replayImage);
    const std::size_t drawn = CountDifferentPixels(programImage, clearImage);
    std::printf("The replay draws the program's frame with %d OpenGL calls and SwapBuffers: %zu of %zu pixels differ; "
                "the scene covers %zu of them.\n",
                replayCalls, different, WindowPixelCount(), drawn);
    if (different != 0 || drawn == 0)
    {
        std::fprintf(stderr, "the replay does not present the program's image: its figures would mean nothing\n");
        return false;
    }
    return true;
}

void PrintRow(const char* label, const std::vector<double>& samples, const char* format)
{
    const Spread spread = SpreadOf(samples);
    std::printf("%-28s", label);
    std::printf(format, spread.minimum);
    std::printf(format, spread.median);
    std::printf(format, spread.maximum);
    std::printf("\n");
}

std::vector<double> Ratios(const std::vector<double>& numerators, const std::vector<double>& denominators)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < numerators.size(); ++round)
    {
        ratios.push_back(numerators[round] / denominators[round]);
    }
    return ratios;
}

void PrintTable(const Rounds& rounds, double blockSeconds)
{
    std::printf("Frame rates over %zu rounds of %.2f s per loop (program, replay, clear in turn):\n",
                rounds.program.size(), blockSeconds);
    std::printf("%-28s%10s%10s%10s\n", "", "min", "median", "max");
    PrintRow("program frames per second", rounds.program, "%10.1f");
    PrintRow("replay frames per second", rounds.replay, "%10.1f");
    PrintRow("clear frames per second", rounds.clear, "%10.1f");
    PrintRow("program / replay", Ratios(rounds.program, rounds.replay), "%10.3f");
    PrintRow("program / clear", Ratios(rounds.program, rounds.clear), "%10.3f");
    PrintRow("replay / clear", Ratios(rounds.replay, rounds.clear), "%10.3f");
}

bool MeasureOnOpenWindow(int roundCount, double blockSeconds)
{
    if (!InitializeGraphics())
    {
        std::fprintf(stderr, "graphics start-up failed: run from a folder that holds data/\n");
        return false;
    }
    SceneReplay replay;
    ClearAndPresent clear;
    std::string problem;
    bool measured = false;
    if (!replay.Start(g_mainWindow, problem))
    {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    else if (!clear.Start(g_mainWindow))
    {
        std::fprintf(stderr, "the clear-and-present loop's context could not be created\n");
    }
    else
    {
        const Loops loops{replay, clear};
        // The first frames of each compile its shaders' variants and fill the caches.
        loops.Program(blockSeconds);
        loops.Replay(blockSeconds);
        loops.Clear(blockSeconds);
        if (ReplayPresentsTheProgramsImage(loops, replay.OpenGlCallsPerFrame()))
        {
            Rounds rounds;
            for (int round = 0; round < roundCount; ++round)
            {
                rounds.program.push_back(loops.Program(blockSeconds));
                rounds.replay.push_back(loops.Replay(blockSeconds));
                rounds.clear.push_back(loops.Clear(blockSeconds));
            }
            PrintTable(rounds, blockSeconds);
            measured = true;
        }
    }
    MakeProgramContextCurrent();
    ShutDownGraphics();
    return measured;
}
} // namespace

bool MeasureFrameRates(int rounds, double blockSeconds)
{
    if (!OpenMainWindow())
    {
        std::fprintf(stderr, "the main window could not be opened\n");
        return false;
    }
    const bool measured = MeasureOnOpenWindow(rounds, blockSeconds);
    CloseMainWindow();
    return measured;
}
