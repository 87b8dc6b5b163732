#include "graphics/OpenGlFunctions.h"

#define KRV_DEFINE_OPENGL_FUNCTION_SLOT(returnType, name, parameters) name##Function name = nullptr;
KRV_OPENGL_FUNCTIONS(KRV_DEFINE_OPENGL_FUNCTION_SLOT)
#undef KRV_DEFINE_OPENGL_FUNCTION_SLOT
