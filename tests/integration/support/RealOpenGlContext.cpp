#include "RealOpenGlContext.h"

#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"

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
    if (renderingContext == nullptr || !wglMakeCurrent(deviceContext, renderingContext))
    {
        failure = "no OpenGL context (is DISPLAY set and Mesa's 32-bit GL installed?)";
    }
}

RealOpenGlContext::~RealOpenGlContext()
{
    if (renderingContext != nullptr)
    {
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
#define KRV_LOAD_SLOT_DIRECTLY(returnType, name, parameters)                                                           \
    name = OpenGlFunctionFromAddress<name##Function>(wglGetProcAddress(#name));                                        \
    complete = complete && name != nullptr;
    KRV_OPENGL_FUNCTIONS(KRV_LOAD_SLOT_DIRECTLY)
#undef KRV_LOAD_SLOT_DIRECTLY
    return complete;
}
