#pragma once

#include "BenchmarkWindow.h"

// A frame that only clears and presents the window, in a context of its own: the least any
// frame on this window costs.
class ClearAndPresent
{
public:
    // Creates the context and leaves it current.
    bool Start(HWND window);
    void MakeCurrent() const { context.MakeCurrent(); }
    void Frame();

private:
    WindowContext context;
};
