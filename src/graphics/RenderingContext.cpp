#include "graphics/RenderingContext.h"

#include "diagnostics/ErrorReports.h"

#include <new>
#include <string>

HWND g_renderingWindow = nullptr;
HDC g_deviceContext = nullptr;
HGLRC g_renderingContext = nullptr;

namespace
{
// Shows the bare sentence in the renderer's form without building a string, for when there is
// no memory left to compose the full text.
void ReportSentenceWithoutAllocating(const char* sentence)
{
    OutputDebugStringA(sentence);
    MessageBoxA(nullptr, sentence, nullptr, MB_OK);
}

// Reports a failure that comes with no error code.
void ReportFailure(const char* sentence)
{
    try
    {
        ReportError(sentence);
    }
    catch (const std::bad_alloc&)
    {
        ReportSentenceWithoutAllocating(sentence);
    }
}

// Reports a failed Windows call with the system's text for the error it left behind; call it
// right after the failing call, before any other call can change the thread's last error.
void ReportFailedWindowsCall(const char* sentence)
{
    try
    {
        ReportError(std::string(sentence) + ": " + LastWindowsErrorText());
    }
    catch (const std::bad_alloc&)
    {
        ReportSentenceWithoutAllocating(sentence);
    }
}

// Double-buffered RGBA with a depth buffer on the window itself; every other field, the alpha,
// accumulation, stencil and auxiliary buffers included, stays zero.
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

bool SetDesiredPixelFormat()
{
    const PIXELFORMATDESCRIPTOR descriptor = DesiredPixelFormat();
    const int format = ChoosePixelFormat(g_deviceContext, &descriptor);
    if (format == 0)
    {
        ReportFailedWindowsCall("Windows couldn't choose the closest pixel format");
        return false;
    }
    if (!SetPixelFormat(g_deviceContext, format, &descriptor))
    {
        ReportFailedWindowsCall("Windows couldn't set the desired pixel format");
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
        ReportFailedWindowsCall("Windows failed to unset the current OpenGL rendering context");
    }
    else if (!wglDeleteContext(g_renderingContext))
    {
        ReportFailedWindowsCall("Windows failed to delete the OpenGL rendering context");
    }
    g_renderingContext = nullptr;
}
} // namespace

bool CreateRenderingContext()
{
    g_deviceContext = GetDC(g_renderingWindow);
    if (g_deviceContext == nullptr)
    {
        // GetDC leaves no error code behind: the sentence stands alone.
        ReportFailure("Windows failed to get the device context");
        return false;
    }

    if (!SetDesiredPixelFormat())
    {
        return false;
    }

    g_renderingContext = wglCreateContext(g_deviceContext);
    if (g_renderingContext == nullptr)
    {
        ReportFailedWindowsCall("Windows failed to create an OpenGL rendering context");
        return false;
    }

    if (!wglMakeCurrent(g_deviceContext, g_renderingContext))
    {
        ReportFailedWindowsCall("Windows failed to set the current OpenGL rendering context");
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
