#pragma once

// A window whose class gives it a device context of its own, as the main window's does. A
// window takes a pixel format only once, so each test that sets one makes a new window.
#include <windows.h>

class OwnDeviceContextWindow
{
public:
    OwnDeviceContextWindow();
    ~OwnDeviceContextWindow();
    OwnDeviceContextWindow(const OwnDeviceContextWindow&) = delete;
    OwnDeviceContextWindow& operator=(const OwnDeviceContextWindow&) = delete;

    // Null when the window could not be made.
    HWND Handle() const { return handle; }

private:
    HWND handle = nullptr;
};
