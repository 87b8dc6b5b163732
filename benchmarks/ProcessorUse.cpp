#include "ProcessorUse.h"

#include <windows.h>

#include <sstream>

namespace
{
double FileTimeSeconds(const FILETIME& time)
{
    ULARGE_INTEGER value{};
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 1e7;
}
} // namespace

// NOTE: Wine 8 answers GetProcessTimes for the current process with the Linux process's
// times(), which adds up every thread of it: Wine's own and the Linux threads that Mesa's
// llvmpipe starts behind Wine's back, which no Windows call can name (GetThreadTimes does not
// know them; /proc/self, opened through Wine, is the Wine server's, which opens the files).
// Checked against utime + stime of /proc/PID/stat read from outside: 11.04 s against 11.05 s,
// and 7.53 s against 7.53 s, over 4 s of drawing with 15 llvmpipe threads. It counts in clock
// ticks of 10 ms, and each call is a round trip to the Wine server (some 0.1 ms on a busy
// machine): read it at the ends of a long block of frames, never per frame.
double ProcessCpuSeconds()
{
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
    {
        return -1.0;
    }
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

// NOTE: under Wine, a path under \\?\unix\ is a Linux path, whatever the drives are mapped to.
// Windows has no such file, and no load average of this kind. A file of /proc states no size,
// so one read asks for more than this one ever holds.
std::string LoadAverageText()
{
    const HANDLE file = CreateFileA("\\\\?\\unix\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return "not known (no /proc/loadavg)";
    }
    char text[256] = "";
    DWORD length = 0;
    const BOOL read = ReadFile(file, text, sizeof(text) - 1, &length, nullptr);
    CloseHandle(file);
    std::istringstream fields(std::string(text, read ? length : 0));
    std::string one;
    std::string five;
    std::string fifteen;
    if (!(fields >> one >> five >> fifteen))
    {
        return "not known (/proc/loadavg holds no three figures)";
    }
    return one + " " + five + " " + fifteen;
}
