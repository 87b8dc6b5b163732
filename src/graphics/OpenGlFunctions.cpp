#include "graphics/OpenGlFunctions.h"

#include "diagnostics/ErrorReports.h"

#include <cstdint>
#include <string>

#define KRV_DEFINE_OPENGL_FUNCTION_SLOT(returnType, name, parameters) name##Function name = nullptr;
KRV_OPENGL_FUNCTIONS(KRV_DEFINE_OPENGL_FUNCTION_SLOT)
#undef KRV_DEFINE_OPENGL_FUNCTION_SLOT

namespace
{
// One row per slot of the table, in load order: the entry point's name and how its address is
// stored in the slot's own type.
struct FunctionSlot
{
    const char* name;
    void (*store)(PROC address);
};

#define KRV_OPENGL_FUNCTION_SLOT_ROW(returnType, name, parameters)                                                     \
    FunctionSlot{#name, [](PROC address) { name = OpenGlFunctionFromAddress<name##Function>(address); }},
const FunctionSlot kFunctionSlots[] = {KRV_OPENGL_FUNCTIONS(KRV_OPENGL_FUNCTION_SLOT_ROW)};
#undef KRV_OPENGL_FUNCTION_SLOT_ROW

const char* const kOpenGlLibraryName = "Opengl32.dll";

// NOTE: some drivers' wglGetProcAddress returns 1, 2, 3 or -1 (all bits set) instead of null
// for an entry point they do not provide. None of them is a usable address, so they mean "not
// found" just like null, though only null comes with an error code.
bool IsMissingAddress(PROC address)
{
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(address);
    return value == 0 || value == 1 || value == 2 || value == 3 || value == -1;
}

// The entry point as the system's OpenGL library exports it; this is where the 1.1 entry
// points are found, which wglGetProcAddress need not know.
PROC GetLibraryFunction(const char* name)
{
    HMODULE library = LoadLibraryA(kOpenGlLibraryName);
    if (library == nullptr)
    {
        return nullptr;
    }
    const PROC address = GetProcAddress(library, name);
    // NOTE: the address stays valid after FreeLibrary: the program links the same library at
    // load time, so this only drops the extra reference that LoadLibraryA took.
    FreeLibrary(library);
    return address;
}

// The name stands between double quotes; the system's text follows only when the context's
// lookup gave an error code.
std::string MissingFunctionText(const char* name, bool hasErrorCode, DWORD errorCode)
{
    std::string text = std::string("Windows failed to find the address of the OpenGL function \"") + name + "\"";
    if (hasErrorCode)
    {
        text += ": " + WindowsErrorText(errorCode);
    }
    return text;
}
} // namespace

bool LoadOpenGlFunctions(std::string* errorMessage)
{
    if (wglGetCurrentContext() == nullptr)
    {
        Describe(errorMessage,
                 [] { return std::string("OpenGL extensions can't be loaded without a current OpenGL context"); });
        return false;
    }

    for (const FunctionSlot& slot : kFunctionSlots)
    {
        const PROC address = GetOpenGlFunction(slot.name, errorMessage);
        slot.store(address);
        if (address == nullptr)
        {
            return false;
        }
    }
    return true;
}

PROC GetOpenGlFunction(const char* name, std::string* errorMessage)
{
    const PROC contextAddress = wglGetProcAddress(name);
    if (!IsMissingAddress(contextAddress))
    {
        return contextAddress;
    }

    // The error code is taken at once, before the library calls below change the last error.
    const bool hasErrorCode = contextAddress == nullptr;
    const DWORD errorCode = hasErrorCode ? GetLastError() : 0;

    const PROC libraryAddress = GetLibraryFunction(name);
    if (libraryAddress != nullptr)
    {
        return libraryAddress;
    }

    Describe(errorMessage, [&] { return MissingFunctionText(name, hasErrorCode, errorCode); });
    return nullptr;
}
