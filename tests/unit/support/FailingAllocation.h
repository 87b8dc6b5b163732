#pragma once

// Lets a test make the next allocation of the program fail, to check that an operation turns
// running out of memory into a failure instead of letting std::bad_alloc escape. A test program
// that links FailingAllocation.cpp replaces the global operator new for all of its code.

// The next allocation throws std::bad_alloc; later ones succeed again.
void FailNextAllocation();

// Whether a FailNextAllocation is still waiting for an allocation to fail.
bool AllocationFailureIsPending();
