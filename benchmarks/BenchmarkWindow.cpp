/*
 * Opens and closes the main window, takes its messages one at a time and gives a benchmark an
 * OpenGL context beside the program's on that window. The window class is registered before the
 * window is created and unregistered after it is gone, also when creation fails. A WindowContext
 * has to be destroyed before the window, because its destructor still uses the window's device
 * context.
 */
#include "BenchmarkWindow.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "graphics/RenderingContext.h"

bool OpenMainWindow()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (RegisterMainWindowClass(instance) == 0)
    {
        return false;
    }
    g_mainWindow = CreateMainWindow(instance, SW_SHOWNORMAL);
    if (g_mainWindow == nullptr)
    {
        UnregisterMainWindowClass(instance);
        return false;
    }
    SetControlsWindow(g_mainWindow);
    return true;
}

void CloseMainWindow()
{
    DestroyMainWindow();
    UnregisterMainWindowClass(GetModuleHandleA(nullptr));
}

bool DispatchOneMessage()
{
    // Zeroed, so that with an empty queue the message is not WM_QUIT and the result is true.
    MSG message{};
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return message.message != WM_QUIT;
}

WindowContext::~WindowContext()
{
    if (renderingContext != nullptr)
    {
        // Another context that is current stays current.
        if (wglGetCurrentContext() == renderingContext)
        {
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(renderingContext);
    }
    if (deviceContext != nullptr)
    {
        ReleaseDC(window, deviceContext);
    }
}

bool WindowContext::Create(HWND targetWindow)
{
    // Each member is set as its step succeeds, so after a failure the destructor releases just
    // what was obtained.
    window = targetWindow;
    deviceContext = GetDC(window);
    if (deviceContext == nullptr)
    {
        return false;
    }
    // A window keeps the pixel format it was given first: the program's, when it came first.
    if (GetPixelFormat(deviceContext) == 0)
    {
        const PIXELFORMATDESCRIPTOR descriptor = DesiredPixelFormat();
        if (!SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor))
        {
            return false;
        }
    }
    renderingContext = wglCreateContext(deviceContext);
    return renderingContext != nullptr && wglMakeCurrent(deviceContext, renderingContext);
}

void WindowContext::MakeCurrent() const
{
    wglMakeCurrent(deviceContext, renderingContext);
}
