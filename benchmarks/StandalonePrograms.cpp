/*
 * Runs a frame loop as a whole program: open the window, start a renderer on it, present until the
 * message dispatch reports the end, close the window.
 */
#include "StandalonePrograms.h"

#include "BenchmarkWindow.h"
#include "ClearAndPresent.h"
#include "SceneReplay.h"

#include "app/MainWindow.h"

#include <cstdio>
#include <string>

namespace
{
// Draws before it looks at messages, so at least one frame is presented; a false result from
// DispatchOneMessage ends the loop.
template <typename Frame> void PresentUntilQuit(Frame frame)
{
    do
    {
        frame();
    } while (DispatchOneMessage());
}
} // namespace

bool RunReplayProgram()
{
    if (!OpenMainWindow())
    {
        return false;
    }
    bool started = false;
    {
        // Lives in a block of its own so that it, with its context, is destroyed before
        // CloseMainWindow runs.
        SceneReplay replay;
        std::string problem;
        started = replay.Start(g_mainWindow, problem);
        if (started)
        {
            PresentUntilQuit([&replay] { replay.Frame(); });
        }
        else
        {
            std::fprintf(stderr, "%s\n", problem.c_str());
        }
    }
    CloseMainWindow();
    return started;
}

bool RunClearProgram()
{
    if (!OpenMainWindow())
    {
        return false;
    }
    bool started = false;
    {
        ClearAndPresent clear;
        started = clear.Start(g_mainWindow);
        if (started)
        {
            PresentUntilQuit([&clear] { clear.Frame(); });
        }
    }
    CloseMainWindow();
    return started;
}
