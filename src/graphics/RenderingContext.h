#pragma once

#include <windows.h>

// OpenGL bound to the main window: its own device context, a double-buffered RGBA pixel
// format with a depth buffer, and a rendering context current on the main-loop thread. Each
// handle is null while its resource is not held.
extern HWND g_renderingWindow;
extern HDC g_deviceContext;
extern HGLRC g_renderingContext;

// The pixel format asked for: double-buffered RGBA with a depth buffer on the window itself;
// every other field, alpha, accumulation, stencil and auxiliary buffers included, stays zero.
PIXELFORMATDESCRIPTOR DesiredPixelFormat();

// Needs g_renderingWindow set and nothing held. On false exactly one failure has been
// reported and the handles keep what the earlier steps obtained, for ReleaseRenderingContext.
bool CreateRenderingContext();

// Gives back whatever is held, reports each failure without stopping, and leaves all three
// handles null. A second call does nothing.
void ReleaseRenderingContext();
