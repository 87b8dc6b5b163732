#include "graphics/RenderingContext.h"

#include "diagnostics/ErrorReports.h"

HWND g_renderingWindow = nullptr;
HDC g_deviceContext = nullptr;
HGLRC g_renderingContext = nullptr;

namespace
{
bool SetDesiredPixelFormat()
{
    const PIXELFORMATDESCRIPTOR descriptor = DesiredPixelFormat();
    const int format = ChoosePixelFormat(g_deviceContext, &descriptor);
    if (format == 0)
    {
        ReportErrorWithLastWindowsError("Windows couldn't choose the closest pixel format");
        return false;
    }
    if (!SetPixelFormat(g_deviceContext, format, &descriptor))
    {
        ReportErrorWithLastWindowsError("Windows couldn't set the desired pixel format");
        return false;
    }
    return true;
}

// Makes no context current, then deletes the context; a context that may still be current is
// not deleted. The handle is cleared either way.
void ReleaseOpenGlContext()
{
    if (!wglMakeCurrent(g_deviceContext, nullptr))
    {
        ReportErrorWithLastWindowsError("Windows failed to unset the current OpenGL rendering context");
    }
    else if (!wglDeleteContext(g_renderingContext))
    {
        ReportErrorWithLastWindowsError("Windows failed to delete the OpenGL rendering context");
    }
    g_renderingContext = nullptr;
}
} // namespace

PIXELFORMATDESCRIPTOR DesiredPixelFormat()
{
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = static_cast<WORD>(sizeof(PIXELFORMATDESCRIPTOR));
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    return descriptor;
}

bool CreateRenderingContext()
{
    g_deviceContext = GetDC(g_renderingWindow);
    if (g_deviceContext == nullptr)
    {
        // GetDC leaves no error code behind: the sentence stands alone.
        ReportErrorSentence("Windows failed to get the device context");
        return false;
    }

    if (!SetDesiredPixelFormat())
    {
        return false;
    }

    g_renderingContext = wglCreateContext(g_deviceContext);
    if (g_renderingContext == nullptr)
    {
        ReportErrorWithLastWindowsError("Windows failed to create an OpenGL rendering context");
        return false;
    }

    if (!wglMakeCurrent(g_deviceContext, g_renderingContext))
    {
        ReportErrorWithLastWindowsError("Windows failed to set the current OpenGL rendering context");
        return false;
    }
    return true;
}

void ReleaseRenderingContext()
{
    if (g_renderingContext != nullptr)
    {
        ReleaseOpenGlContext();
    }

    if (g_deviceContext != nullptr)
    {
        // NOTE: the window's class gives it a device context of its own, on which ReleaseDC has
        // no effect; its result says nothing worth reporting.
        ReleaseDC(g_renderingWindow, g_deviceContext);
        g_deviceContext = nullptr;
    }

    g_renderingWindow = nullptr;
}
