#pragma once

// Shared by the fake implementations: records a call and applies what is scripted for it.
#include "FakePlatform.h"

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

template <typename Handle> Handle HandleFrom(double value)
{
    return reinterpret_cast<Handle>(static_cast<std::intptr_t>(value));
}
} // namespace fake
