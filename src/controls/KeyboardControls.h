#pragma once

// Once per frame, between the frame clock's tick and rendering: the arrow keys move the first
// object of the render list in x and y, A and D move the camera in x, S and W in z. Keys are
// polled at the moment of the call; key messages play no part. While the window that the
// controls were handed is not the foreground window, every key counts as up.
#include <windows.h>

// The window whose being in front makes the keys count: the run sequence hands over the main
// window once it exists, and the window hands over null when it goes. With none (also before the
// first call) every key counts as up and nothing is asked of Windows.
void SetControlsWindow(HWND window);

// True while the key is held. Bit 0 of GetAsyncKeyState (pressed since the last query) is
// ignored.
bool IsKeyDown(int virtualKey);

// Moves in x and y at fixed speeds per second, scaled by the last frame's duration; the
// camera's z step is a fixed amount per frame. Always true.
bool UpdateControls();
