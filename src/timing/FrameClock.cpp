/*
 * Turns two successive performance-counter readings into seconds: Tick moves the latest count to
 * previousCount and takes a new one, and LastFrameSeconds scales the difference by the seconds per
 * tick.
 */
#include "timing/FrameClock.h"

#include <windows.h>

FrameClock g_frameClock;

void FrameClock::InitializeIfNeeded()
{
    if (isInitialized)
    {
        return;
    }

    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
    {
        return;
    }
    secondsPerTick = 1.0 / static_cast<double>(frequency.QuadPart);

    LARGE_INTEGER start{};
    if (QueryPerformanceCounter(&start))
    {
        startCount = start.QuadPart;
        // Set last, so that a failed counter read leaves the setup to be tried again.
        isInitialized = true;
    }
}

void FrameClock::Tick()
{
    InitializeIfNeeded();
    previousCount = currentCount;

    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    currentCount = now.QuadPart - startCount;
}

float FrameClock::LastFrameSeconds()
{
    InitializeIfNeeded();
    const double elapsedTicks = static_cast<double>(currentCount - previousCount);
    return static_cast<float>(elapsedTicks * secondsPerTick);
}
