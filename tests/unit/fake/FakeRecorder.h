#pragma once

// Shared by the fake implementations: records a call and applies what is scripted for it.
#include "fake/FakePlatform.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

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

// Records the call and returns its scripted result, if one is left, as the fake's result type
// (a handle or pointer by address); otherwise what `behaviour` returns. A scripted result stands
// for everything the function would do: `behaviour` runs only without one.
template <typename Result, typename Behaviour> Result ScriptedOr(Call call, Behaviour behaviour)
{
    if (const std::optional<double> result = Enter(std::move(call)))
    {
        if constexpr (std::is_pointer_v<Result>)
        {
            return HandleFrom<Result>(*result);
        }
        else
        {
            return static_cast<Result>(*result);
        }
    }
    return behaviour();
}
} // namespace fake
