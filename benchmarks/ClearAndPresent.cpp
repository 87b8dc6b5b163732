/*
 * Clears to opaque black and swaps; Start sets the clear colour once, and Frame relies on it.
 */
#include "ClearAndPresent.h"

#include <GL/gl.h>

bool ClearAndPresent::Start(HWND window)
{
    if (!context.Create(window))
    {
        return false;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void ClearAndPresent::Frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(context.DeviceContext());
}
