// The rendering context's handles for test programs that link frame rendering while the
// rendering context's own source is not yet part of the core. Remove this file, and its uses
// in tests/unit/CMakeLists.txt, once graphics/RenderingContext.cpp defines them.
#include "graphics/RenderingContext.h"

HWND g_renderingWindow = nullptr;
HDC g_deviceContext = nullptr;
HGLRC g_renderingContext = nullptr;
