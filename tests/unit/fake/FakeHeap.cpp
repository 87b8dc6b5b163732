// Fakes of malloc and free: recorded, failing on request, and otherwise the real heap, with
// the blocks still held kept track of so that tests can see that everything was given back.
// Also the plan that makes one of the program's allocations fail, malloc or operator new.
#include "fake/FakeFunctions.h"
#include "fake/FakeRecorder.h"

#include <cstdlib>
#include <cstring>

using fake::Address;
using fake::Enter;

namespace
{
// Plain data, built before any static object, since operator new asks for it while they are.
fake::AllocationPlan g_allocationPlan;
} // namespace

namespace fake
{
AllocationPlan& Allocations()
{
    return g_allocationPlan;
}

bool ProgramAllocationFails(std::size_t size)
{
    if (FakeScope::IsOpen())
    {
        return false;
    }
    AllocationPlan& plan = g_allocationPlan;
    plan.recentSizes[plan.counted % plan.recentSizes.size()] = size;
    ++plan.counted;
    if (plan.successesBeforeFailure < 0 || (plan.failingSize != 0 && size != plan.failingSize))
    {
        return false;
    }
    if (plan.successesBeforeFailure > 0)
    {
        --plan.successesBeforeFailure;
        return false;
    }
    plan.successesBeforeFailure = -1;
    plan.failingSize = 0;
    plan.callsRecordedAtFailure = Calls().size();
    return true;
}
} // namespace fake

// A scripted result of 0 makes malloc fail; any other scripted value, or none, lets it allocate
// for real.
void* __cdecl Fakemalloc(std::size_t size)
{
    // Asked before the fake's own code opens its scope: this allocation is the program's.
    const bool planFails = fake::ProgramAllocationFails(size);
    const fake::FakeScope fakeScope;
    const auto result = Enter({"malloc", {static_cast<double>(size)}});
    if (planFails || (result && *result == 0))
    {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr)
    {
        fake::Heap().liveBlocks.insert(reinterpret_cast<std::uintptr_t>(block));
        if (fake::Heap().fillNewBlocks)
        {
            std::memset(block, *fake::Heap().fillNewBlocks, size);
        }
    }
    return block;
}

void __cdecl Fakefree(void* block)
{
    const fake::FakeScope fakeScope;
    Enter({"free", {Address(block)}});
    fake::Heap().liveBlocks.erase(reinterpret_cast<std::uintptr_t>(block));
    std::free(block);
}
