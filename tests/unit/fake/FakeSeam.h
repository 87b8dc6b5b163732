#pragma once

// Included ahead of every source of the program's core when it is built for the unit tests.
// The system and standard headers come first, so that their declarations keep the real names;
// every function that FakeFunctionList.h lists then names its recording fake. The core's own
// sources stay free of test hooks.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/OpenGlHeaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fake/FakeFunctions.h"

// NOTE: the shader reader, the one part of the core that takes its buffer from malloc, calls
// malloc and free unqualified (not std::malloc), so that their renames reach them; the rest of
// the core allocates through operator new, which support/AllocationFailures.cpp counts. The
// standard headers that the core uses are included above, ahead of the renames, so that their
// own declarations keep the real names.
// One `#define <name> Fake<name>` for each row of FakeFunctionList.h, written by CMake.
#include "fake/FakeRenames.h"

// Every listed function is renamed: a row that the renames missed stops the build here.
#define KRV_TEXT(text) #text
#define KRV_EXPANDED_TEXT(name) KRV_TEXT(name)
#define KRV_CHECK_RENAMED(convention, returnType, name, parameters)                                                    \
    static_assert(std::string_view(KRV_EXPANDED_TEXT(name)) == "Fake" #name, #name " is not renamed to its fake");
KRV_FAKE_FUNCTIONS(KRV_CHECK_RENAMED)
#undef KRV_CHECK_RENAMED
#undef KRV_EXPANDED_TEXT
#undef KRV_TEXT
