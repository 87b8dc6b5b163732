#pragma once

// A file that gives fewer bytes than its size, for the loaders' report of a read that comes up
// short. The tests run under Wine, whose drive Z: is the Linux root: there a kernel attribute
// under /sys has the size of a page and holds a few bytes. Sized and read here through the real
// system, not the program's stream, so that the counts expected do not come from the code
// under test.
#include <windows.h>

#include <string>
#include <vector>

struct ShortReadFile
{
    // Empty when none of the candidates gives fewer bytes than its size.
    std::string path;
    ULONGLONG size = 0;
    ULONGLONG bytesRead = 0;
    // Each candidate tried, with what it gave, for the failure message when none will do.
    std::string tried;
};

// Attributes that stay as they are while the system runs, so that the read in the test and the
// program's read give the same bytes.
inline ShortReadFile FindShortReadFile()
{
    const char* const candidates[] = {
        "Z:\\sys\\devices\\system\\cpu\\possible",
        "Z:\\sys\\devices\\system\\cpu\\kernel_max",
    };
    ShortReadFile found;
    for (const char* candidate : candidates)
    {
        found.tried += std::string("\n  ") + candidate + ": ";
        const HANDLE file = CreateFileA(candidate, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            found.tried += "cannot be opened, error " + std::to_string(GetLastError());
            continue;
        }
        LARGE_INTEGER size{};
        ULONGLONG bytesRead = 0;
        const bool sized = GetFileSizeEx(file, &size) != FALSE;
        std::vector<char> buffer(65536);
        DWORD got = 0;
        while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got != 0)
        {
            bytesRead += got;
        }
        CloseHandle(file);
        const auto reported = static_cast<ULONGLONG>(size.QuadPart);
        found.tried += std::to_string(reported) + " bytes by its size, " + std::to_string(bytesRead) + " read";
        if (sized && bytesRead < reported)
        {
            found.path = candidate;
            found.size = reported;
            found.bytesRead = bytesRead;
            return found;
        }
    }
    return found;
}
