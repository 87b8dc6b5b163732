#pragma once

// Shared by the fake implementations: records a call and applies what is scripted for it.
#include "fake/FakePlatform.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace fake
{
double Address(const void* pointer);
std::optional<std::string> TextOrNull(const char* text);

// Records the call, then applies its scripted last error and OpenGL error. Returns the
// scripted result of this call, if one is left.
std::optional<double> Enter(Call call);

// Marks a fake's own code, from its first line to its return: what it allocates meanwhile is
// its bookkeeping, not the program's, and is neither counted nor failed.
class FakeScope
{
public:
    FakeScope();
    ~FakeScope();
    FakeScope(const FakeScope&) = delete;
    FakeScope& operator=(const FakeScope&) = delete;

    static bool IsOpen();
};

// Lifts FakeScope while a fake calls back into the program (a window procedure, a test's
// handler of dispatched messages), whose allocations count again.
class ProgramScope
{
public:
    ProgramScope();
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    int liftedDepth;
};

template <typename Handle> Handle HandleFrom(double value)
{
    return reinterpret_cast<Handle>(static_cast<std::intptr_t>(value));
}
} // namespace fake
