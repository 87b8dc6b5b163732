#pragma once

#include <windows.h>

// The program's one window: an 800 x 600 client area that the user cannot resize. Destroying
// it posts quit code 0; Esc confirmed in the question box posts quit code 1.

constexpr int kMainWindowClientWidth = 800;
constexpr int kMainWindowClientHeight = 600;
extern const char* const kMainWindowClassName;
extern const char* const kMainWindowTitle;

// Null before creation and after destruction; set by the run sequence.
extern HWND g_mainWindow;

// The class atom, or 0 after a reported failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// The shown window, or null after a reported failure. The caller stores the handle.
HWND CreateMainWindow(HINSTANCE instance, int showCommand);

// True when no main window exists any more.
bool DestroyMainWindow();

bool UnregisterMainWindowClass(HINSTANCE instance);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
