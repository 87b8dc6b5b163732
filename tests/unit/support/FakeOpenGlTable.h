#pragma once

// Points every slot of the program's OpenGL function table at its recording fake, as a
// successful load would, or clears the table again.
#include "graphics/OpenGlFunctions.h"

#include "fake/FakePlatform.h"

inline void LoadFakeOpenGlFunctionTable()
{
#define KRV_POINT_SLOT_AT_FAKE(returnType, name, parameters)                                                           \
    name = OpenGlFunctionFromAddress<name##Function>(reinterpret_cast<PROC>(fake::FakeEntryPoint(#name)));
    KRV_OPENGL_FUNCTIONS(KRV_POINT_SLOT_AT_FAKE)
#undef KRV_POINT_SLOT_AT_FAKE
}

inline void ClearOpenGlFunctionTable()
{
#define KRV_CLEAR_SLOT(returnType, name, parameters) name = nullptr;
    KRV_OPENGL_FUNCTIONS(KRV_CLEAR_SLOT)
#undef KRV_CLEAR_SLOT
}
