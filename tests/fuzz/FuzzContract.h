#pragma once

// What the fuzz targets do when a check breaks its own contract: say which part, and abort, so
// that libFuzzer reports the input as a crash and saves it.
#include <cstdio>
#include <cstdlib>

inline void Require(bool holds, const char* contract)
{
    if (!holds)
    {
        std::fprintf(stderr, "contract broken: %s\n", contract);
        std::abort();
    }
}
