#include "support/AllocationFailures.h"

#include "fake/FakePlatform.h"

#include <cstdlib>
#include <new>

void FailOneAllocationAfter(int successes)
{
    fake::Allocations().successesBeforeFailure = successes;
    fake::Allocations().failingSize = 0;
}

void FailNextAllocationOf(std::size_t byteCount)
{
    fake::Allocations().successesBeforeFailure = 0;
    fake::Allocations().failingSize = byteCount;
}

void StopFailingAllocations()
{
    fake::Allocations().successesBeforeFailure = -1;
    fake::Allocations().failingSize = 0;
}

bool AllocationFailureIsPending()
{
    return fake::Allocations().successesBeforeFailure >= 0;
}

std::size_t AllocationsMadeSoFar()
{
    return fake::Allocations().counted;
}

std::size_t SizeOfAllocation(std::size_t number)
{
    const fake::AllocationPlan& plan = fake::Allocations();
    return plan.recentSizes[number % plan.recentSizes.size()];
}

std::size_t CallsRecordedAtTheFailedAllocation()
{
    return fake::Allocations().callsRecordedAtFailure;
}

void* operator new(std::size_t size)
{
    if (fake::ProgramAllocationFails(size))
    {
        throw std::bad_alloc();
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
