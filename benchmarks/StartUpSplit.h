#pragma once

// The program's start-up in one process, timed step by step from the call: the window, the
// context with the entry points, the meshes, the effects (their shaders compiled and linked),
// the scene, and the first frame up to its SwapBuffers, which pays for the shader variants
// that the first draws compile. Prints one line a step; false when a step failed.
bool MeasureStartUpSplit();
