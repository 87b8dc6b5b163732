#include "RealOpenGlContext.h"

#include "graphics/OpenGlFunctions.h"

namespace
{
const char* const kClassName = "KRV1784 integration test window";

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterTestClassOnce()
{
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
    (void)registered;
}
} // namespace

RealOpenGlContext::RealOpenGlContext()
{
    RegisterTestClassOnce();
    window = CreateWindowExA(0, kClassName, "integration test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr)
    {
        failure = "CreateWindowExA failed";
        return;
    }
    deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;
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
        ReleaseDC(window, deviceContext);
    }
    if (window != nullptr)
    {
        DestroyWindow(window);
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
