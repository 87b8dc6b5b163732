#pragma once

// A real window with a current OpenGL context for the integration tests, set up with plain
// Windows calls so that the program's own start-up code is not needed to test its parts.
#include "integration/support/OwnDeviceContextWindow.h"

#include <windows.h>

#include <string>

class RealOpenGlContext
{
public:
    RealOpenGlContext();
    ~RealOpenGlContext();
    RealOpenGlContext(const RealOpenGlContext&) = delete;
    RealOpenGlContext& operator=(const RealOpenGlContext&) = delete;

    // Empty when the context is current; otherwise what went wrong.
    const std::string& Failure() const { return failure; }
    HWND Window() const { return window.Handle(); }
    HDC DeviceContext() const { return deviceContext; }

    // Fills the program's function table straight from wglGetProcAddress; false when an
    // entry point is missing.
    static bool LoadFunctionTableDirectly();

    // What the current context is: whether its extension string lists `extension`, and whether
    // its version is at least major.minor.
    static bool Offers(const char* extension);
    static bool VersionIsAtLeast(int major, int minor);

private:
    OwnDeviceContextWindow window; // first, so that it goes last
    HDC deviceContext = nullptr;
    HGLRC renderingContext = nullptr;
    std::string failure;
};
