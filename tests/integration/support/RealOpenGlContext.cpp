/*
 * Brings up an OpenGL context in the order Windows demands: window, device context, pixel format,
 * rendering context, make current. The first step that fails records its reason and ends the
 * set-up, and the destructor undoes only what was reached. The static helpers work on whichever
 * context is current.
 */
#include "integration/support/RealOpenGlContext.h"

#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"

#include <cstdio>
#include <sstream>
#include <string>

RealOpenGlContext::RealOpenGlContext()
{
    if (window.Handle() == nullptr)
    {
        failure = "CreateWindowExA failed";
        return;
    }
    deviceContext = GetDC(window.Handle());
    // The program's own pixel format, so the tests draw into what the program draws into.
    const PIXELFORMATDESCRIPTOR descriptor = DesiredPixelFormat();
    const int format = ChoosePixelFormat(deviceContext, &descriptor);
    if (format == 0 || !SetPixelFormat(deviceContext, format, &descriptor))
    {
        failure = "no pixel format";
        return;
    }
    renderingContext = wglCreateContext(deviceContext);
    // When only making it current fails, the handle stays set and the destructor still deletes the
    // context.
    if (renderingContext == nullptr || !wglMakeCurrent(deviceContext, renderingContext))
    {
        failure = "no OpenGL context (is DISPLAY set and Mesa's 32-bit GL installed?)";
    }
}

RealOpenGlContext::~RealOpenGlContext()
{
    if (renderingContext != nullptr)
    {
        // Released from the thread first, so that no deleted context is left current for the next
        // test.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(renderingContext);
    }
    if (deviceContext != nullptr)
    {
        ReleaseDC(window.Handle(), deviceContext);
    }
}

bool RealOpenGlContext::LoadFunctionTableDirectly()
{
    bool complete = true;
// A missing function clears the flag but does not stop the run, so the remaining slots are still
// filled.
#define KRV_LOAD_SLOT_DIRECTLY(returnType, name, parameters)                                                           \
    name = OpenGlFunctionFromAddress<name##Function>(wglGetProcAddress(#name));                                        \
    complete = complete && name != nullptr;
    KRV_OPENGL_FUNCTIONS(KRV_LOAD_SLOT_DIRECTLY)
#undef KRV_LOAD_SLOT_DIRECTLY
    return complete;
}

bool RealOpenGlContext::Offers(const char* extension)
{
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::istringstream names(list != nullptr ? list : "");
    std::string name;
    // Compares whole names, because one extension's name can be the start of another's. Without a
    // list the loop does not run and the answer is false.
    while (names >> name)
    {
        if (name == extension)
        {
            return true;
        }
    }
    return false;
}

bool RealOpenGlContext::VersionIsAtLeast(int major, int minor)
{
    // The version string starts with "major.minor".
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int contextMajor = 0;
    int contextMinor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &contextMajor, &contextMinor) != 2)
    {
        return false;
    }
    // The minor number counts only when the majors are equal: 3.0 satisfies 2.1 but not 3.2.
    return contextMajor > major || (contextMajor == major && contextMinor >= minor);
}
