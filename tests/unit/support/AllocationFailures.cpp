#include "support/AllocationFailures.h"

#include <cstdlib>
#include <new>

namespace
{
// -1: no failure planned.
int g_allocationsBeforeFailure = -1;
} // namespace

void FailOneAllocationAfter(int successes)
{
    g_allocationsBeforeFailure = successes;
}

void StopFailingAllocations()
{
    g_allocationsBeforeFailure = -1;
}

bool AllocationFailureIsPending()
{
    return g_allocationsBeforeFailure >= 0;
}

void* operator new(std::size_t size)
{
    if (g_allocationsBeforeFailure == 0)
    {
        g_allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (g_allocationsBeforeFailure > 0)
    {
        --g_allocationsBeforeFailure;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
