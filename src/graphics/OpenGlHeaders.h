#pragma once

// The OpenGL 1.1 declarations of the system's gl.h, plus the types and constants of the later
// versions that the renderer uses. MinGW-w64 ships Khronos' glext.h; a Windows SDK does not,
// so the few values needed are given here for that case, with their registry values.
#include <windows.h>

#include <GL/gl.h>

#if __has_include(<GL/glext.h>)
#include <GL/glext.h>
#else
#include <cstddef>
using GLchar = char;
using GLsizeiptr = std::ptrdiff_t;
using GLintptr = std::ptrdiff_t;
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STATIC_DRAW 0x88E4
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84
#define GL_SHADER_COMPILER 0x8DFA
#endif
