// Measures the program's own frame loop against a loop that only clears and presents the
// same window, and the time from process start to the first presented frame of each.
//
//   FrameLoopBenchmark.exe frames SECONDS    frames per second of both loops, and their ratio
//   FrameLoopBenchmark.exe startup program   milliseconds from process start to the first frame
//   FrameLoopBenchmark.exe startup minimal   the same for a program that only clears and presents
//
// Run it from a folder that holds data/, as the program itself is run.
#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/RenderingContext.h"
#include "timing/FrameClock.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
double SecondsNow()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds since the system created this process.
double MillisecondsSinceProcessStart()
{
    FILETIME creation{};
    FILETIME exitTime{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time)
    { return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    return static_cast<double>(ticks(now) - ticks(creation)) / 10'000.0; // 100 ns units
}

void DispatchOneMessage()
{
    MSG message{};
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// One iteration of the program's main loop, as it runs it.
void ProgramFrame()
{
    g_frameClock.Tick();
    UpdateControls();
    RenderFrame();
    DispatchOneMessage();
}

// A context of its own on the main window, for the loop that only clears and presents.
struct MinimalRenderer
{
    HDC deviceContext = nullptr;
    HGLRC renderingContext = nullptr;

    bool Start()
    {
        deviceContext = GetDC(g_mainWindow);
        const PIXELFORMATDESCRIPTOR descriptor = DesiredPixelFormat();
        // A window keeps the pixel format it was given first; setting the same one again is
        // refused harmlessly.
        SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor);
        renderingContext = wglCreateContext(deviceContext);
        return renderingContext != nullptr && wglMakeCurrent(deviceContext, renderingContext);
    }

    void Frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers(deviceContext);
        DispatchOneMessage();
    }

    ~MinimalRenderer()
    {
        wglMakeCurrent(nullptr, nullptr);
        if (renderingContext != nullptr)
        {
            wglDeleteContext(renderingContext);
        }
        if (deviceContext != nullptr)
        {
            ReleaseDC(g_mainWindow, deviceContext);
        }
    }
};

bool OpenMainWindow()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (RegisterMainWindowClass(instance) == 0)
    {
        return false;
    }
    g_mainWindow = CreateMainWindow(instance, SW_SHOWNORMAL);
    return g_mainWindow != nullptr;
}

template <typename Frame> double FramesPerSecond(double seconds, Frame frame)
{
    long long frames = 0;
    const double start = SecondsNow();
    double elapsed = 0.0;
    while (elapsed < seconds)
    {
        frame();
        ++frames;
        elapsed = SecondsNow() - start;
    }
    return static_cast<double>(frames) / elapsed;
}

int MeasureFrames(double seconds)
{
    if (!OpenMainWindow())
    {
        std::fprintf(stderr, "the main window could not be opened\n");
        return 1;
    }
    if (!InitializeGraphics())
    {
        std::fprintf(stderr, "graphics start-up failed: run from a folder that holds data/\n");
        return 1;
    }
    const double programRate = FramesPerSecond(seconds, ProgramFrame);
    ShutDownGraphics();

    double minimalRate = 0.0;
    {
        MinimalRenderer minimal;
        if (!minimal.Start())
        {
            std::fprintf(stderr, "the minimal loop's context could not be created\n");
            return 1;
        }
        minimalRate = FramesPerSecond(seconds, [&minimal] { minimal.Frame(); });
    }
    DestroyMainWindow();

    std::printf("program frame loop: %.0f frames per second\n", programRate);
    std::printf("clear-and-present loop: %.0f frames per second\n", minimalRate);
    std::printf("ratio (program / clear-and-present): %.3f\n", programRate / minimalRate);
    return 0;
}

int MeasureStartUp(const std::string& which)
{
    if (!OpenMainWindow())
    {
        return 1;
    }
    double milliseconds = 0.0;
    if (which == "program")
    {
        if (!InitializeGraphics())
        {
            return 1;
        }
        g_frameClock.Tick();
        UpdateControls();
        RenderFrame();
        milliseconds = MillisecondsSinceProcessStart();
        ShutDownGraphics();
    }
    else
    {
        MinimalRenderer minimal;
        if (!minimal.Start())
        {
            return 1;
        }
        minimal.Frame();
        milliseconds = MillisecondsSinceProcessStart();
    }
    DestroyMainWindow();
    std::printf("%s: first frame presented %.1f ms after process start\n", which.c_str(), milliseconds);
    return 0;
}
} // namespace

int main(int argumentCount, char** arguments)
{
    const std::string mode = argumentCount > 1 ? arguments[1] : "";
    if (mode == "frames" && argumentCount == 3)
    {
        return MeasureFrames(std::atof(arguments[2]));
    }
    if (mode == "startup" && argumentCount == 3 &&
        (std::strcmp(arguments[2], "program") == 0 || std::strcmp(arguments[2], "minimal") == 0))
    {
        return MeasureStartUp(arguments[2]);
    }
    std::fprintf(stderr, "usage: FrameLoopBenchmark frames SECONDS | startup program|minimal\n");
    return 2;
}
