/*
 * Makes a plain window for tests that need a device context, registering its window class on first
 * use and destroying the window with the object. A failure at either step leaves the handle null.
 */
#include "integration/support/OwnDeviceContextWindow.h"

namespace
{
const char* const kClassName = "KRV1784 integration test window";

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterTestClassOnce()
{
    // The static initializer runs once per process; registering the same class name again would
    // fail. Later windows reuse the first result, even a failed one.
    static const bool registered = []
    {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExA(&windowClass) != 0;
    }();
    return registered;
}
} // namespace

OwnDeviceContextWindow::OwnDeviceContextWindow()
{
    if (RegisterTestClassOnce())
    {
        // Lacks WS_VISIBLE, so the window is not shown by its creation.
        handle = CreateWindowExA(0, kClassName, "integration test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    }
}

OwnDeviceContextWindow::~OwnDeviceContextWindow()
{
    if (handle != nullptr)
    {
        DestroyWindow(handle);
    }
}
