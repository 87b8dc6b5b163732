#include "support/AllocationFailures.h"

#include "fake/FakePlatform.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace
{
constexpr std::size_t kMemoryLeft = std::numeric_limits<std::size_t>::max();

// With FailEveryAllocationAfter: how many allocations had been counted once the first of the
// failures was made; every failure plans the next.
std::size_t g_memoryGoneAfter = kMemoryLeft;

// NOTE: the fakes' plan fails one allocation at a time, and a failed malloc cannot plan the next
// failure itself (its fake is not this file's): the allocation after it plans its own.
void PlanTheNextFailureOnceMemoryIsGone()
{
    if (g_memoryGoneAfter != kMemoryLeft && !AllocationFailureIsPending() &&
        fake::Allocations().counted >= g_memoryGoneAfter)
    {
        FailNextAllocation();
    }
}
} // namespace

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

void FailEveryAllocationAfter(int successes)
{
    FailOneAllocationAfter(successes);
    g_memoryGoneAfter = fake::Allocations().counted + static_cast<std::size_t>(successes) + 1;
}

void StopFailingAllocations()
{
    g_memoryGoneAfter = kMemoryLeft;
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
    PlanTheNextFailureOnceMemoryIsGone();
    if (fake::ProgramAllocationFails(size))
    {
        PlanTheNextFailureOnceMemoryIsGone();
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
