#pragma once

#include "graphics/OpenGlFunctionList.h"

#include <string>

// The OpenGL function table: one slot per later entry point, named like the function it
// holds, so that the renderer calls them as ordinary OpenGL functions. Slots start null and
// are written only by LoadOpenGlFunctions; they are never cleared.
#define KRV_DECLARE_OPENGL_FUNCTION_SLOT(returnType, name, parameters) extern name##Function name;
KRV_OPENGL_FUNCTIONS(KRV_DECLARE_OPENGL_FUNCTION_SLOT)
#undef KRV_DECLARE_OPENGL_FUNCTION_SLOT

// Fills every slot, in list order, from the current rendering context. Stops at the first
// entry point that cannot be found: the slots before it stay loaded, the ones after it null.
// On failure the reason goes to errorMessage, when given; nothing is shown.
bool LoadOpenGlFunctions(std::string* errorMessage);

// An entry point's address as the slot type that its prototype gives.
template <typename Function> Function OpenGlFunctionFromAddress(PROC address)
{
    // NOTE: a detour through the generic function pointer type is the portable way to turn a
    // looked-up address into a typed pointer; a direct cast draws -Wcast-function-type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The address of one entry point, or null with the reason in errorMessage, when given.
PROC GetOpenGlFunction(const char* name, std::string* errorMessage);
