#pragma once

// Draws one frame: clears to opaque black, draws every object of the render list in list
// order with its effect's program, render states and the three transforms, and presents the
// frame. Tests nothing and reports nothing; with no context current (a failed start-up) the
// render list is empty and the frame is a clear and a swap that do nothing. Allocates nothing.
void RenderFrame();
