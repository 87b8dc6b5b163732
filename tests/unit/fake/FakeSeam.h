#pragma once

// Included ahead of every source of the program's core when it is built for the unit tests.
// The system and standard headers come first, so that their declarations keep the real names;
// every Windows and OpenGL function that the core calls then names its recording fake. The
// core's own sources stay free of test hooks.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/OpenGlHeaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fake/FakeFunctions.h"

#define RegisterClassExA FakeRegisterClassExA
#define UnregisterClassA FakeUnregisterClassA
#define LoadIconA FakeLoadIconA
#define LoadCursorA FakeLoadCursorA
#define CreateWindowExA FakeCreateWindowExA
#define GetWindowRect FakeGetWindowRect
#define GetClientRect FakeGetClientRect
#define MoveWindow FakeMoveWindow
#define ShowWindow FakeShowWindow
#define DestroyWindow FakeDestroyWindow
#define DefWindowProcA FakeDefWindowProcA
#define PostQuitMessage FakePostQuitMessage
#define MessageBoxA FakeMessageBoxA
#define PeekMessageA FakePeekMessageA
#define TranslateMessage FakeTranslateMessage
#define DispatchMessageA FakeDispatchMessageA
#define GetAsyncKeyState FakeGetAsyncKeyState
#define GetForegroundWindow FakeGetForegroundWindow
#define GetDC FakeGetDC
#define ReleaseDC FakeReleaseDC

#define OutputDebugStringA FakeOutputDebugStringA
#define FormatMessageA FakeFormatMessageA
#define LocalFree FakeLocalFree
#define QueryPerformanceFrequency FakeQueryPerformanceFrequency
#define QueryPerformanceCounter FakeQueryPerformanceCounter
#define LoadLibraryA FakeLoadLibraryA
#define GetProcAddress FakeGetProcAddress
#define FreeLibrary FakeFreeLibrary
#define CreateFileA FakeCreateFileA
#define GetFileSizeEx FakeGetFileSizeEx
#define ReadFile FakeReadFile
#define CloseHandle FakeCloseHandle

#define ChoosePixelFormat FakeChoosePixelFormat
#define SetPixelFormat FakeSetPixelFormat
#define SwapBuffers FakeSwapBuffers
#define wglCreateContext FakewglCreateContext
#define wglMakeCurrent FakewglMakeCurrent
#define wglDeleteContext FakewglDeleteContext
#define wglGetCurrentContext FakewglGetCurrentContext
#define wglGetProcAddress FakewglGetProcAddress

#define glGetError FakeglGetError
#define glEnable FakeglEnable
#define glDisable FakeglDisable
#define glDepthMask FakeglDepthMask
#define glDepthFunc FakeglDepthFunc
#define glClearColor FakeglClearColor
#define glClearDepth FakeglClearDepth
#define glClear FakeglClear
#define glBlendFunc FakeglBlendFunc
#define glFrontFace FakeglFrontFace
#define glDrawElements FakeglDrawElements
#define glGetBooleanv FakeglGetBooleanv

// NOTE: the shader reader, the one part of the core that takes its buffer from malloc, calls
// malloc and free unqualified (not std::malloc), so that these renames reach them; the rest of
// the core allocates through operator new, which support/AllocationFailures.cpp counts. The
// standard headers that the core uses are included above, ahead of them, so that their own
// declarations keep the real names.
#define malloc FakeMalloc
#define free FakeFree
