#pragma once

#include "graphics/Effect.h"

#include <cstdint>
#include <string>

// Reads a shader source file whole, byte for byte, into a malloc'd buffer with one NUL right
// after the bytes read; `size` is then the buffer's length (the file size + 1). `source` is null on entry
// and after every failure but one: when only closing the file fails, it keeps the complete
// text. The caller frees `source` in every case. Nothing is reported here: a failure is
// described in errorMessage, when given.
bool ReadShaderSource(const char* path, char*& source, std::uint32_t& size, std::string* errorMessage);

// Compile the shader source file at `path` as their stage and attach it to effect.programId,
// which is all they read of the effect. True when the shader was compiled and attached; every
// failure has been reported. The shader object is deleted in every case (the program keeps an
// attached one). Need a current context and the loaded function table.
bool LoadFragmentShader(const Effect& effect, const char* path);
bool LoadVertexShader(const Effect& effect, const char* path);
