#pragma once

#include <windows.h>

// The program's own main window, opened and closed as its run sequence does it; g_mainWindow
// holds it while it is open, and the controls are handed it. False when it could not be opened
// (the window code has reported why).
bool OpenMainWindow();
void CloseMainWindow();

// At most one message and never a wait, as the program's main loop takes them. False once the
// message taken is WM_QUIT.
bool DispatchOneMessage();

// A rendering context of the benchmark's own on the main window's device context, beside the
// program's, with the program's pixel format.
class WindowContext
{
public:
    WindowContext() = default;
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;
    ~WindowContext();

    // Creates the context and makes it current.
    bool Create(HWND window);
    void MakeCurrent() const;
    HDC DeviceContext() const { return deviceContext; }

private:
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC renderingContext = nullptr;
};
