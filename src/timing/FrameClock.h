#pragma once

#include <cstdint>

// Measures the previous main-loop iteration with the performance counter. The one instance,
// g_frameClock, initialises itself on first use and keeps retrying while the counter is
// unusable; until then every frame lasts 0 seconds.
class FrameClock
{
public:
    // Once per main-loop iteration, before anything else in it.
    void Tick();

    // The time between the counter reads of the two latest ticks. It does not change
    // between two ticks.
    float LastFrameSeconds();

private:
    void InitializeIfNeeded();

    bool isInitialized = false;
    double secondsPerTick = 0.0;
    std::int64_t previousCount = 0;
    std::int64_t startCount = 0;
    // Relative to startCount, so that only the difference of two counts becomes a double.
    std::int64_t currentCount = 0;
};

extern FrameClock g_frameClock;
