/*
 * Turns the Windows performance counter into seconds from an unspecified origin, so only the
 * difference between two readings means anything.
 */
#include "Stopwatch.h"

#include <windows.h>

double SecondsNow()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double MillisecondsSince(double startSeconds)
{
    return (SecondsNow() - startSeconds) * 1000.0;
}
