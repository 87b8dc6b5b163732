#pragma once

// The recording fakes of the functions that FakeFunctionList.h lists, declared from it with the
// real prototypes and calling conventions. FakeSeam.h renames the real names to these when the
// program's core is built for the unit tests. Each fake opens a fake::FakeScope on its first
// line, so that its bookkeeping is not taken for the program's allocations.
#include "fake/FakeFunctionList.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstddef>
#include <cstdlib>

#define KRV_DECLARE_FAKE(convention, returnType, name, parameters) returnType convention Fake##name parameters;
KRV_FAKE_FUNCTIONS(KRV_DECLARE_FAKE)
#undef KRV_DECLARE_FAKE

// NOTE: a fake's type is the real function's, calling convention included: on 32-bit Windows a
// caller and a callee that disagree on it corrupt the stack, and only some builds show it. The
// initialisation fails to compile when they differ (a template argument would drop the C heap
// functions' attributes and warn instead).
namespace fake::prototype_checks
{
#define KRV_CHECK_FAKE_TYPE(convention, returnType, name, parameters)                                                  \
    [[maybe_unused]] constexpr decltype(&name) k##name = &Fake##name;
KRV_FAKE_FUNCTIONS(KRV_CHECK_FAKE_TYPE)
#undef KRV_CHECK_FAKE_TYPE
} // namespace fake::prototype_checks
