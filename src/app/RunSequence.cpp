#include "app/RunSequence.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "timing/FrameClock.h"

namespace
{
// At most one message per frame, and never a wait: a burst of messages is worked off over as
// many frames, and an empty queue starts the next frame at once.
void DispatchOneMessage(MSG& message)
{
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == 1)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
} // namespace

bool RunMainLoop(int& exitCode)
{
    // The loop runs whether or not the renderer came up: start-up has reported its failure, and
    // the window stays until the user closes it.
    InitializeGraphics();

    MSG message{};
    // The record keeps the last message taken, so the loop ends in the very iteration that
    // takes WM_QUIT.
    while (message.message != WM_QUIT)
    {
        g_frameClock.Tick();
        UpdateControls();
        RenderFrame();
        DispatchOneMessage(message);
    }

    ShutDownGraphics();
    exitCode = static_cast<int>(message.wParam);
    return true;
}

int RunApplication(HINSTANCE instance, int showCommand)
{
    if (RegisterMainWindowClass(instance) == 0)
    {
        return kExitCodeNoMainWindow;
    }

    g_mainWindow = CreateMainWindow(instance, showCommand);
    if (g_mainWindow == nullptr)
    {
        UnregisterMainWindowClass(instance);
        return kExitCodeNoMainWindow;
    }
    // The keys count while this window is in front; the window takes itself back when it goes.
    SetControlsWindow(g_mainWindow);

    int exitCode = 0;
    RunMainLoop(exitCode);

    DestroyMainWindow();
    UnregisterMainWindowClass(instance);
    return exitCode;
}
