#pragma once

// Makes one of the program's allocations fail on demand, for tests of what the program does when
// it runs out of memory: an operator new then throws std::bad_alloc, a malloc gives null. Only
// test programs that link support/AllocationFailures.cpp get this operator new; malloc fails in
// every one. What the fakes allocate for their own bookkeeping is never counted or failed.
#include <cstddef>

// The next `successes` allocations succeed, the one after them fails, and the ones after that
// succeed again.
void FailOneAllocationAfter(int successes);

// Cancels a failure that has not happened yet.
void StopFailingAllocations();

// The very next allocation fails.
inline void FailNextAllocation()
{
    FailOneAllocationAfter(0);
}

// The next allocation of exactly `byteCount` bytes fails; allocations of other sizes succeed.
void FailNextAllocationOf(std::size_t byteCount);

// The next `successes` allocations succeed, and every one after them fails, until
// StopFailingAllocations: memory that has run out for good. Stop it before the test allocates
// anything itself.
void FailEveryAllocationAfter(int successes);

// Whether a planned failure is still waiting for its allocation.
bool AllocationFailureIsPending();

// How many allocations the program has made so far, for counting those of one operation.
std::size_t AllocationsMadeSoFar();

// The byte count of the program's allocation `number` (counted from 0, as AllocationsMadeSoFar
// counts them); only the last 64 are kept.
std::size_t SizeOfAllocation(std::size_t number);

// How many calls the fakes had recorded when the planned allocation failed: where in the call
// sequence it happened.
std::size_t CallsRecordedAtTheFailedAllocation();
