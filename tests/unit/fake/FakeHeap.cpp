// Fakes of malloc and free: recorded, failing on request, and otherwise the real heap, with
// the blocks still held kept track of so that tests can see that everything was given back.
#include "FakeFunctions.h"
#include "FakeRecorder.h"

#include <cstdlib>

using fake::Address;
using fake::Enter;

void* FakeMalloc(std::size_t size)
{
    if (auto result = Enter({"malloc", {static_cast<double>(size)}}))
    {
        if (*result == 0)
        {
            return nullptr;
        }
    }
    void* block = std::malloc(size);
    if (block != nullptr)
    {
        fake::Heap().liveBlocks.insert(reinterpret_cast<std::uintptr_t>(block));
    }
    return block;
}

void FakeFree(void* block)
{
    Enter({"free", {Address(block)}});
    fake::Heap().liveBlocks.erase(reinterpret_cast<std::uintptr_t>(block));
    std::free(block);
}
