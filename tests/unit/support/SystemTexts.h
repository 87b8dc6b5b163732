#pragma once

// What the real system says, asked directly rather than through the fakes, for comparing with
// the texts the program composes; and handles as the fakes record them.
#include <windows.h>

#include <cstdint>
#include <string>

inline std::string SystemText(DWORD code)
{
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 1, nullptr);
    std::string text = length != 0 ? std::string(buffer, length) : std::string("Unknown Windows Error");
    LocalFree(buffer);
    return text;
}

inline double Number(const void* handle)
{
    return static_cast<double>(reinterpret_cast<std::uintptr_t>(handle));
}
