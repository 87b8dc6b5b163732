#pragma once

// The program's own main window for the tests that bring the renderer up on it, as the run
// sequence does: the class registered, the window created, stored in g_mainWindow and handed to
// the controls. Taken down again in the reverse order, graphics first.
#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/GraphicsLifecycle.h"

#include <windows.h>

class ProgramMainWindow
{
public:
    ProgramMainWindow() : instance(GetModuleHandleA(nullptr))
    {
        registered = RegisterMainWindowClass(instance) != 0;
        if (registered)
        {
            g_mainWindow = CreateMainWindow(instance, SW_SHOWNORMAL);
            SetControlsWindow(g_mainWindow);
        }
    }
    ~ProgramMainWindow()
    {
        ShutDownGraphics();
        DestroyMainWindow();
        if (registered)
        {
            UnregisterMainWindowClass(instance);
        }
        // Destroying the window posts WM_QUIT; it must not end a later test's message box.
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    ProgramMainWindow(const ProgramMainWindow&) = delete;
    ProgramMainWindow& operator=(const ProgramMainWindow&) = delete;

    bool Opened() const { return g_mainWindow != nullptr; }

private:
    HINSTANCE instance;
    bool registered = false;
};
