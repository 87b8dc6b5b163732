#pragma once

// The handles the fakes hand out: the window of CreateWindowExA, the device context of GetDC and
// the rendering context of wglCreateContext (fake::Windows() starts with them).
#include <windows.h>

const HWND kWindow = reinterpret_cast<HWND>(0x3000);
const HDC kDeviceContext = reinterpret_cast<HDC>(0x4000);
const HGLRC kRenderingContext = reinterpret_cast<HGLRC>(0x6000);
