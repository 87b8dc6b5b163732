#include "FrameRates.h"

#include "BenchmarkWindow.h"
#include "ClearAndPresent.h"
#include "FrameImage.h"
#include "ProcessorUse.h"
#include "SceneReplay.h"
#include "Statistics.h"
#include "Stopwatch.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/RenderingContext.h"
#include "timing/FrameClock.h"

#include <cstdint>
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

// What one block of frames of one loop gives.
struct BlockFigures
{
    double framesPerSecond = 0.0;
    double cpuMillisecondsPerFrame = 0.0;
};

// One loop over at least `seconds`, at least one frame and at least one tick of the process's
// CPU clock.
template <typename Frame> BlockFigures MeasureBlock(double seconds, Frame frame)
{
    long long frames = 0;
    // Read before the wall clock starts, so that the time this reading takes is not counted in the
    // block.
    const double cpuStart = ProcessCpuSeconds();
    const double start = SecondsNow();
    double elapsed = 0.0;
    double cpuSeconds = 0.0;
    // NOTE: the CPU clock counts in ticks of 10 ms and is read only once the time is up: a block
    // as short as the smoke run's goes on until it has ticked, so that no figure is divided by
    // nothing.
    do
    {
        frame();
        ++frames;
        elapsed = SecondsNow() - start;
        // With `seconds` at 0.005 and frames of 1 ms the time is up after 5 frames, but the CPU
        // difference may still be 0. More frames then run until it is positive, and both `frames`
        // and `elapsed` grow with them, so the figures still belong together.
        if (elapsed >= seconds)
        {
            cpuSeconds = ProcessCpuSeconds() - cpuStart;
        }
    } while (elapsed < seconds || cpuSeconds <= 0.0);
    const double frameCount = static_cast<double>(frames);
    // 300 frames in 2.0 s with 1.5 s of CPU time give 150 frames per second and 5.0 ms per frame.
    // The CPU time can exceed the elapsed time when several threads work at once.
    return BlockFigures{frameCount / elapsed, cpuSeconds * 1000.0 / frameCount};
}

// One loop's figures, a sample each round.
struct LoopSamples
{
    // Entry n of both vectors comes from round n; Ratios relies on this to pair one loop with
    // another.
    std::vector<double> framesPerSecond;
    std::vector<double> cpuMillisecondsPerFrame;

    void Add(const BlockFigures& figures)
    {
        framesPerSecond.push_back(figures.framesPerSecond);
        cpuMillisecondsPerFrame.push_back(figures.cpuMillisecondsPerFrame);
    }
};

struct Rounds
{
    LoopSamples program;
    LoopSamples replay;
    LoopSamples clear;
};

// What the three loops have to do, in one place, so that a round runs them alike.
struct Loops
{
    // Held by reference: both objects have to outlive this one.
    SceneReplay& replay;
    ClearAndPresent& clear;

    BlockFigures Program(double seconds) const
    {
        MakeProgramContextCurrent();
        return MeasureBlock(seconds, ProgramFrame);
    }
    BlockFigures Replay(double seconds) const
    {
        replay.MakeCurrent();
        return MeasureBlock(seconds,
                            [this]
                            {
                                replay.Frame();
                                // A message is taken here as in ProgramFrame, so that the loops
                                // carry the same cost for it.
                                DispatchOneMessage();
                            });
    }
    BlockFigures Clear(double seconds) const
    {
        clear.MakeCurrent();
        return MeasureBlock(seconds,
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
    // Each image is read straight after its own loop's frame, while that loop's context is still
    // current; a later frame of another loop would otherwise be what is read or overwrite it.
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
    // The clear image is plain background, so the pixels in which the program's image differs from
    // it are those the scene visibly covers.
    const std::size_t drawn = CountDifferentPixels(programImage, clearImage);
    std::printf("The replay draws the program's frame with %d OpenGL calls and SwapBuffers: %zu of %zu pixels differ; "
                "the scene covers %zu of them.\n",
                replayCalls, different, WindowPixelCount(), drawn);
    // A scene that drew nothing would match a replay that drew nothing, so equal images count only
    // when some pixels are covered.
    if (different != 0 || drawn == 0)
    {
        std::fprintf(stderr, "the replay does not present the program's image: its figures would mean nothing\n");
        return false;
    }
    return true;
}

const int kLabelWidth = 36;

// `format` has to hold exactly one conversion for a double. The callers make it 10 wide, to stand
// under the column heads.
void PrintRow(const char* label, const std::vector<double>& samples, const char* format)
{
    const Spread spread = SpreadOf(samples);
    std::printf("%-*s", kLabelWidth, label);
    std::printf(format, spread.minimum);
    std::printf(format, spread.median);
    std::printf(format, spread.maximum);
    std::printf("\n");
}

// Of one round each.
std::vector<double> Ratios(const std::vector<double>& numerators, const std::vector<double>& denominators)
{
    std::vector<double> ratios;
    // Both vectors need the same length. No denominator is zero, as MeasureBlock ends only with a
    // positive elapsed time and a positive CPU time.
    for (std::size_t round = 0; round < numerators.size(); ++round)
    {
        // Rounds of 100 and 120 frames per second against 200 and 200 give 0.5 and 0.6. The spread
        // is then taken over these, which is not the same as dividing one median by another.
        ratios.push_back(numerators[round] / denominators[round]);
    }
    return ratios;
}

// What the scene adds to a frame that is only cleared and presented, in microseconds of CPU time
// per triangle drawn, of one round each: the triangles' setup and binning and the pixels they
// fill together.
std::vector<double> CpuMicrosecondsPerTriangle(const LoopSamples& program, const LoopSamples& clear,
                                               std::uint32_t triangles)
{
    std::vector<double> costs;
    for (std::size_t round = 0; round < program.cpuMillisecondsPerFrame.size(); ++round)
    {
        const double sceneMilliseconds = program.cpuMillisecondsPerFrame[round] - clear.cpuMillisecondsPerFrame[round];
        costs.push_back(1000.0 * sceneMilliseconds / triangles);
    }
    return costs;
}

std::uint32_t TrianglesPerFrame()
{
    return g_torusMesh.triangleCount + g_floorMesh.triangleCount + g_transparentObjectMesh.triangleCount;
}

void PrintTable(const Rounds& rounds, double blockSeconds, const std::string& firstLoad, const std::string& lastLoad)
{
    const std::uint32_t triangles = TrianglesPerFrame();
    std::printf("Frame rates and CPU time per frame over %zu rounds of %.2f s per loop (program, replay, clear in "
                "turn), %u triangles a frame; load average %s before the first round, %s after the last:\n",
                rounds.program.framesPerSecond.size(), blockSeconds, static_cast<unsigned>(triangles),
                firstLoad.c_str(), lastLoad.c_str());
    std::printf("%-*s%10s%10s%10s\n", kLabelWidth, "", "min", "median", "max");
    const LoopSamples& program = rounds.program;
    const LoopSamples& replay = rounds.replay;
    const LoopSamples& clear = rounds.clear;
    PrintRow("program frames per second", program.framesPerSecond, "%10.1f");
    PrintRow("replay frames per second", replay.framesPerSecond, "%10.1f");
    PrintRow("clear frames per second", clear.framesPerSecond, "%10.1f");
    PrintRow("program / replay", Ratios(program.framesPerSecond, replay.framesPerSecond), "%10.3f");
    PrintRow("program / clear", Ratios(program.framesPerSecond, clear.framesPerSecond), "%10.3f");
    PrintRow("replay / clear", Ratios(replay.framesPerSecond, clear.framesPerSecond), "%10.3f");
    PrintRow("program CPU ms per frame", program.cpuMillisecondsPerFrame, "%10.3f");
    PrintRow("replay CPU ms per frame", replay.cpuMillisecondsPerFrame, "%10.3f");
    PrintRow("clear CPU ms per frame", clear.cpuMillisecondsPerFrame, "%10.3f");
    PrintRow("replay / program by CPU per frame",
             Ratios(replay.cpuMillisecondsPerFrame, program.cpuMillisecondsPerFrame), "%10.3f");
    PrintRow("clear / program by CPU per frame", Ratios(clear.cpuMillisecondsPerFrame, program.cpuMillisecondsPerFrame),
             "%10.3f");
    PrintRow("clear / replay by CPU per frame", Ratios(clear.cpuMillisecondsPerFrame, replay.cpuMillisecondsPerFrame),
             "%10.3f");
    PrintRow("program - clear CPU us per triangle", CpuMicrosecondsPerTriangle(program, clear, triangles), "%10.3f");
    std::printf(
        "CPU ms per frame: the process's CPU time over a round's frames, all its threads, llvmpipe's too "
        "(GetProcessTimes).\nEach ratio is taken within a round; one by CPU time is the other loop's over the "
        "program's (or the replay's), so that it reads as the frame rates' does.\nPer triangle: the program's CPU "
        "time per frame less the clear loop's, over the frame's triangles.\n");
}

bool MeasureOnOpenWindow(int roundCount, double blockSeconds)
{
    if (!InitializeGraphics())
    {
        std::fprintf(stderr, "graphics start-up failed: run from a folder that holds data/\n");
        return false;
    }
    // Both are destroyed when this function returns: after ShutDownGraphics, but before
    // CloseMainWindow destroys the window whose device context they hold.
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
            const std::string firstLoad = LoadAverageText();
            Rounds rounds;
            for (int round = 0; round < roundCount; ++round)
            {
                // The three blocks of a round follow each other directly, so a slow change in the
                // machine's load touches them about equally and weighs less in the ratios than in
                // the rates.
                rounds.program.Add(loops.Program(blockSeconds));
                rounds.replay.Add(loops.Replay(blockSeconds));
                rounds.clear.Add(loops.Clear(blockSeconds));
            }
            PrintTable(rounds, blockSeconds, firstLoad, LoadAverageText());
            // Last, so that the same figure can be read from outside while the process is still there.
            std::printf("CPU time of this process so far, all its threads: %.2f s\n", ProcessCpuSeconds());
            measured = true;
        }
    }
    // The context of another loop may be current at this point, also after a failed start.
    MakeProgramContextCurrent();
    ShutDownGraphics();
    return measured;
}
} // namespace

bool MeasureFrameRates(int rounds, double blockSeconds)
{
    // A failed reading is -1 at both ends of a block, so their difference would be 0 and
    // MeasureBlock would not stop.
    if (ProcessCpuSeconds() < 0.0)
    {
        std::fprintf(stderr, "the process's CPU time cannot be read (GetProcessTimes failed)\n");
        return false;
    }
    if (!OpenMainWindow())
    {
        std::fprintf(stderr, "the main window could not be opened\n");
        return false;
    }
    const bool measured = MeasureOnOpenWindow(rounds, blockSeconds);
    CloseMainWindow();
    return measured;
}
