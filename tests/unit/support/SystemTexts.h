#pragma once

// What the real system and GLU say, asked directly rather than through the fakes, for comparing
// with the texts the program composes; and handles as the fakes record them.
#include <windows.h>

#include <GL/glu.h>

#include <cstdint>
#include <string>

// The system's own text for a Windows error code, or an empty text when it has none.
inline std::string SystemMessage(DWORD code)
{
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 1, nullptr);
    std::string text = length != 0 ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    return text;
}

// The text the program gives for a Windows error code.
inline std::string SystemText(DWORD code)
{
    const std::string text = SystemMessage(code);
    return text.empty() ? std::string("Unknown Windows Error") : text;
}

// The text GLU gives for an OpenGL error code.
inline std::string GlErrorText(GLenum code)
{
    return reinterpret_cast<const char*>(gluErrorString(code));
}

inline double Number(const void* handle)
{
    return static_cast<double>(reinterpret_cast<std::uintptr_t>(handle));
}
