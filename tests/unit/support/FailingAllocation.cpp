#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace
{
bool g_failNextAllocation = false;
} // namespace

void FailNextAllocation()
{
    g_failNextAllocation = true;
}

bool AllocationFailureIsPending()
{
    return g_failNextAllocation;
}

// The array and nothrow forms of the standard library call these, so replacing the plain
// forms covers them too.
void* operator new(std::size_t size)
{
    if (g_failNextAllocation)
    {
        g_failNextAllocation = false;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return memory;
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
