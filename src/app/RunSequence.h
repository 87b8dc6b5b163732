#pragma once

#include <windows.h>

// Process exit codes: -1 when the main window could not be set up; otherwise the quit code
// that ended the main loop (0: window destroyed, 1: Esc confirmed).
constexpr int kExitCodeNoMainWindow = -1;

// Brackets the main loop between creating and destroying the main window.
int RunApplication(HINSTANCE instance, int showCommand);

// Graphics start-up, the frame loop until WM_QUIT is taken, graphics shut-down. Stores the
// quit code in exitCode; it has no failure of its own.
bool RunMainLoop(int& exitCode);
