#pragma once

// Makes one allocation through operator new fail on demand, for tests of what the program does
// when it runs out of memory. Only test programs that link support/AllocationFailures.cpp get
// this operator new.

// The next `successes` allocations succeed, the one after them throws std::bad_alloc, and the
// ones after that succeed again.
void FailOneAllocationAfter(int successes);

// Cancels a failure that has not happened yet.
void StopFailingAllocations();

// The very next allocation throws std::bad_alloc.
inline void FailNextAllocation()
{
    FailOneAllocationAfter(0);
}

// Whether a planned failure is still waiting for its allocation.
bool AllocationFailureIsPending();
