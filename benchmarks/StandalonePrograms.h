#pragma once

// The replay and the clear-and-present loop as programs of their own, beside the program's
// start-up: each opens the program's window, presents frames until the window is closed and
// takes at most one message a frame, as the program does. False when it could not start.
bool RunReplayProgram();
bool RunClearProgram();
