/*
 * Tests how OpenGL entry points are found, by running LoadOpenGlFunctions and GetOpenGlFunction
 * against a fake platform that records calls. The fixture resets the fake and empties the slot
 * table; a test then plants addresses or failures, makes the call, and compares the result, the
 * slots, the error text and the recorded calls. The expected path asks wglGetProcAddress first and
 * turns to Opengl32.dll when the answer is null, 1, 2, 3 or all bits set. The slots are globals
 * that outlive a test, so they are cleared on both sides of it.
 */
#include "graphics/OpenGlFunctions.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CaseNames.h"
#include "support/FakeOpenGlTable.h"
#include "support/SystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
using test_cases::operator<<;

const HGLRC kCurrentContext = reinterpret_cast<HGLRC>(0x6000);
// What the fake's LoadLibraryA hands out.
const HMODULE kOpenGlLibrary = reinterpret_cast<HMODULE>(0x5000);
// Planted as an export of the library, so a result equal to it shows that the address came from
// GetProcAddress and not from the context.
const std::uintptr_t kLibraryAddress = 0x7A10;
// The pointer-sized form of -1, one of the values wglGetProcAddress can return for a function it
// doesn't have.
const std::uintptr_t kAllBitsSet = ~std::uintptr_t{0};
const char* const kMissingContextText = "OpenGL extensions can't be loaded without a current OpenGL context";
// Stops right after the opening quote: the test appends the name, the closing quote, a colon and
// the system's text.
const std::string kMissingFunctionSentence = "Windows failed to find the address of the OpenGL function \"";

// Turns the pointer into an integer, so it can be compared with the planted addresses.
std::uintptr_t Address(PROC address)
{
    return reinterpret_cast<std::uintptr_t>(address);
}

// The entry points of the table, in its load order.
std::vector<std::string> ListedNames()
{
// An entry becomes its quoted name and a comma; the comma after the last one is allowed in a
// braced list. An entry added to KRV_OPENGL_FUNCTIONS therefore shows up here by itself.
#define KRV_LISTED_NAME(returnType, name, parameters) #name,
    return {KRV_OPENGL_FUNCTIONS(KRV_LISTED_NAME)};
#undef KRV_LISTED_NAME
}

// What each slot holds, in the same order.
std::vector<std::uintptr_t> SlotAddresses()
{
// Here the name is the slot variable itself, read at the moment of the call, so the addresses must
// be taken after the load under test.
#define KRV_SLOT_ADDRESS(returnType, name, parameters) reinterpret_cast<std::uintptr_t>(name),
    return {KRV_OPENGL_FUNCTIONS(KRV_SLOT_ADDRESS)};
#undef KRV_SLOT_ADDRESS
}

// Argument 0 of wglGetProcAddress is the requested name, so this gives the names in the order they
// were asked for, including those that weren't found.
std::vector<std::string> LookedUpInTheContext()
{
    std::vector<std::string> names;
    for (const fake::Call& call : fake::CallsTo("wglGetProcAddress"))
    {
        names.push_back(call.Text(0));
    }
    return names;
}

// The calls other than the error-text lookups that composing a message makes.
std::vector<std::string> LookupCalls()
{
    std::vector<std::string> names;
    for (const std::string& name : fake::CallNames())
    {
        if (name != "FormatMessageA" && name != "LocalFree")
        {
            names.push_back(name);
        }
    }
    return names;
}

class OpenGlFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        fake::Windows().currentContext = kCurrentContext;
        // A slot still filled by an earlier test would break the checks that expect null.
        ClearOpenGlFunctionTable();
    }
    void TearDown() override { ClearOpenGlFunctionTable(); }

    // Slots before `firstMissing` (a 0-based index into the list) hold the fake entry points,
    // the others are null.
    static void ExpectLoadedUpTo(std::size_t firstMissing)
    {
        const std::vector<std::string> names = ListedNames();
        const std::vector<std::uintptr_t> slots = SlotAddresses();
        // Guards the indexing below, which pairs slot and name by position.
        ASSERT_EQ(slots.size(), names.size());
        for (std::size_t index = 0; index < names.size(); ++index)
        {
            // With firstMissing 19, indexes 0 to 18 must hold their fake address and 19 onwards
            // must be null. 0 expects an empty table, the size of the list a full one.
            const std::uintptr_t expected = index < firstMissing ? fake::FakeEntryPoint(names[index]) : 0;
            EXPECT_EQ(slots[index], expected) << names[index];
        }
    }

    // Checks the first use of the library. During a load that is the first function the context
    // didn't supply, because the ones found before it never touch the library. The handle from
    // LoadLibraryA must be both searched and given back.
    static void ExpectTheLibraryAskedFor(const std::string& name)
    {
        const fake::Call load = fake::CallsTo("LoadLibraryA").at(0);
        EXPECT_EQ(load.Text(0), "Opengl32.dll");
        const fake::Call lookup = fake::CallsTo("GetProcAddress").at(0);
        EXPECT_EQ(lookup.Argument(0), Number(kOpenGlLibrary));
        EXPECT_EQ(lookup.Text(0), name);
        EXPECT_EQ(fake::CallsTo("FreeLibrary").at(0).Argument(0), Number(kOpenGlLibrary));
    }
};

// The list

TEST_F(OpenGlFunctionsTest, ListIsAlphabeticalButOne)
{
    std::vector<std::string> expected = ListedNames();
    std::sort(expected.begin(), expected.end());
    const auto deleteShader = std::find(expected.begin(), expected.end(), "glDeleteShader");
    const auto deleteVertexArrays = std::find(expected.begin(), expected.end(), "glDeleteVertexArrays");
    ASSERT_NE(deleteShader, expected.end());
    ASSERT_NE(deleteVertexArrays, expected.end());
    // Moves glDeleteShader from its sorted place to just behind glDeleteVertexArrays and shifts
    // the names between them one place forward. Sorting puts S before V, so the range is valid.
    std::rotate(deleteShader, deleteShader + 1, deleteVertexArrays + 1);

    EXPECT_EQ(ListedNames(), expected);
    EXPECT_EQ(ListedNames().size(), 29u);
}

// Loading the table

TEST_F(OpenGlFunctionsTest, LoadsEverySlotInListOrder)
{
    // A marker text: a successful load must not write to the message, not even to empty it.
    std::string message = "left alone";

    EXPECT_TRUE(LoadOpenGlFunctions(&message));

    EXPECT_EQ(fake::CallNames().at(0), "wglGetCurrentContext");
    EXPECT_EQ(LookedUpInTheContext(), ListedNames());
    // One context query plus one lookup for each of the 29 names makes 30 calls, so the library
    // was not touched.
    EXPECT_EQ(fake::Calls().size(), 1 + ListedNames().size()) << "nothing but the lookups";
    ExpectLoadedUpTo(ListedNames().size());
    EXPECT_EQ(message, "left alone");
}

// The context is checked before any lookup. The message has no system text, so composing it adds
// no call to the record.
TEST_F(OpenGlFunctionsTest, NoCurrentContextLoadsNothing)
{
    fake::Windows().currentContext = nullptr;
    std::string message;

    EXPECT_FALSE(LoadOpenGlFunctions(&message));

    EXPECT_EQ(message, kMissingContextText);
    EXPECT_THAT(fake::CallNames(), ElementsAre("wglGetCurrentContext"));
    ExpectLoadedUpTo(0);
}

class FirstMissingEntryPointTest : public OpenGlFunctionsTest, public ::testing::WithParamInterface<std::size_t>
{
};

TEST_P(FirstMissingEntryPointTest, StopsTheLoadAndIsNamed)
{
    // The parameter counts from 1 and the index from 0. For 20, index 19 is missing: 19 slots are
    // filled, but 20 names were asked for, the missing one included.
    const std::size_t missing = GetParam() - 1;
    const std::vector<std::string> names = ListedNames();
    const std::string name = names.at(missing);
    fake::OpenGl().procAddressOverrides[name] = 0;
    std::string message;

    EXPECT_FALSE(LoadOpenGlFunctions(&message));

    ExpectLoadedUpTo(missing);
    EXPECT_EQ(LookedUpInTheContext(),
              std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(GetParam())))
        << "no lookup after the missing one";
    ExpectTheLibraryAskedFor(name);
    EXPECT_EQ(message, kMissingFunctionSentence + name + "\": " + SystemText(ERROR_PROC_NOT_FOUND));
}

// The first, the twentieth and the last entry point of the list, each case named after it.
INSTANTIATE_TEST_SUITE_P(OpenGlFunctions, FirstMissingEntryPointTest, ::testing::Values(1u, 20u, 29u),
                         [](const auto& testInfo) { return ListedNames().at(testInfo.param - 1); });

TEST_F(OpenGlFunctionsTest, LoadsFromTheLibraryAsFallback)
{
    // 1 is a not-found value, not an address, so it sends this one function to the library while
    // the others still come from the context.
    fake::OpenGl().procAddressOverrides["glUseProgram"] = 1;
    fake::Windows().libraryExports["glUseProgram"] = reinterpret_cast<FARPROC>(kLibraryAddress);
    std::string message = "left alone";

    EXPECT_TRUE(LoadOpenGlFunctions(&message));

    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(glUseProgram), kLibraryAddress);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(glVertexAttribPointer), fake::FakeEntryPoint("glVertexAttribPointer"))
        << "the load goes on after it";
    EXPECT_EQ(message, "left alone");
}

// A null message pointer is allowed on both failure paths, the missing function and the missing
// context.
TEST_F(OpenGlFunctionsTest, FailsAlsoWithoutAnErrorText)
{
    fake::OpenGl().procAddressOverrides["glGetUniformLocation"] = 0;
    EXPECT_FALSE(LoadOpenGlFunctions(nullptr));
    // glGetUniformLocation is at index 19 of the list, so the slots before it stay filled after
    // the failure.
    ExpectLoadedUpTo(19);

    fake::Windows().currentContext = nullptr;
    EXPECT_FALSE(LoadOpenGlFunctions(nullptr));
}

// Looking up one entry point

TEST_F(OpenGlFunctionsTest, TakesTheContextsAddressAsItIs)
{
    // 4 is the first value above the small not-found ones, so it must count as an address and come
    // back without a library call.
    for (const std::uintptr_t address : {fake::FakeEntryPoint("glBindBuffer"), std::uintptr_t{4}})
    {
        // The loop runs inside one test, so the calls of the first pass have to be dropped before
        // the second counts its own.
        fake::Reset();
        fake::OpenGl().procAddressOverrides["glBindBuffer"] = address;
        std::string message = "left alone";

        EXPECT_EQ(Address(GetOpenGlFunction("glBindBuffer", &message)), address);

        EXPECT_THAT(fake::CallNames(), ElementsAre("wglGetProcAddress")) << address;
        EXPECT_EQ(message, "left alone");
    }
}

struct NotFoundValueCase
{
    const char* name;
    std::uintptr_t address;
};

class NotFoundValueTest : public OpenGlFunctionsTest, public ::testing::WithParamInterface<NotFoundValueCase>
{
protected:
    void SetUp() override
    {
        // The base set-up resets the fake, so it has to run before the override is planted.
        OpenGlFunctionsTest::SetUp();
        fake::OpenGl().procAddressOverrides["glBindBuffer"] = GetParam().address;
        // An error code left over from earlier calls; these values come with none of their own.
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
};

TEST_P(NotFoundValueTest, FallsBackToTheLibrary)
{
    fake::Windows().libraryExports["glBindBuffer"] = reinterpret_cast<FARPROC>(kLibraryAddress);
    std::string message = "left alone";

    EXPECT_EQ(Address(GetOpenGlFunction("glBindBuffer", &message)), kLibraryAddress);

    EXPECT_THAT(fake::CallNames(), ElementsAre("wglGetProcAddress", "LoadLibraryA", "GetProcAddress", "FreeLibrary"));
    ExpectTheLibraryAskedFor("glBindBuffer");
    EXPECT_EQ(message, "left alone");
}

// The message ends at the closing quote even though an error code is pending: for these values the
// last error says nothing about the lookup, so no system text may follow.
TEST_P(NotFoundValueTest, MissingInLibraryEndsAtTheQuote)
{
    std::string message;

    EXPECT_EQ(GetOpenGlFunction("glBindBuffer", &message), nullptr);

    EXPECT_THAT(LookupCalls(), ElementsAre("wglGetProcAddress", "LoadLibraryA", "GetProcAddress", "FreeLibrary"));
    ExpectTheLibraryAskedFor("glBindBuffer");
    EXPECT_EQ(message, "Windows failed to find the address of the OpenGL function \"glBindBuffer\"");
}

INSTANTIATE_TEST_SUITE_P(OpenGlFunctions, NotFoundValueTest,
                         ::testing::Values(NotFoundValueCase{"One", 1}, NotFoundValueCase{"Two", 2},
                                           NotFoundValueCase{"Three", 3}, NotFoundValueCase{"MinusOne", kAllBitsSet}),
                         test_cases::ByName());

// Null is the not-found answer that comes with an error code. Once the library supplies the
// function, that error must not reach the message.
TEST_F(OpenGlFunctionsTest, NullAddressTriesTheLibrary)
{
    fake::Windows().libraryExports["glActiveTexture"] = reinterpret_cast<FARPROC>(kLibraryAddress);
    fake::On("wglGetProcAddress").Fails(0, ERROR_PROC_NOT_FOUND);
    std::string message = "left alone";

    EXPECT_EQ(Address(GetOpenGlFunction("glActiveTexture", &message)), kLibraryAddress);

    ExpectTheLibraryAskedFor("glActiveTexture");
    EXPECT_EQ(message, "left alone");
}

// The three library calls each leave a different error behind, yet the message must carry
// ERROR_INVALID_HANDLE. The code therefore has to be read right after wglGetProcAddress, before
// the fallback overwrites it.
TEST_F(OpenGlFunctionsTest, NullAddressAddsTheLookupsError)
{
    fake::On("wglGetProcAddress").Fails(0, ERROR_INVALID_HANDLE);
    // The library calls' own error codes are not the ones reported.
    fake::On("LoadLibraryA").SetsLastError({ERROR_MOD_NOT_FOUND});
    fake::On("GetProcAddress").SetsLastError({ERROR_PROC_NOT_FOUND});
    fake::On("FreeLibrary").SetsLastError({ERROR_ACCESS_DENIED});
    std::string message;

    EXPECT_EQ(GetOpenGlFunction("glLinkProgram", &message), nullptr);

    EXPECT_THAT(LookupCalls(), ElementsAre("wglGetProcAddress", "LoadLibraryA", "GetProcAddress", "FreeLibrary"));
    EXPECT_EQ(message, "Windows failed to find the address of the OpenGL function \"glLinkProgram\": " +
                           SystemText(ERROR_INVALID_HANDLE));
}

// Without a library handle there is nothing to search or to free, so both later calls are absent.
// The reported error is still that of the context lookup, not ERROR_MOD_NOT_FOUND.
TEST_F(OpenGlFunctionsTest, UnloadableLibraryIsNotSearched)
{
    fake::On("LoadLibraryA").Fails(0, ERROR_MOD_NOT_FOUND);
    fake::OpenGl().procAddressOverrides["glLinkProgram"] = 0;
    std::string message;

    EXPECT_EQ(GetOpenGlFunction("glLinkProgram", &message), nullptr);

    EXPECT_THAT(LookupCalls(), ElementsAre("wglGetProcAddress", "LoadLibraryA"));
    EXPECT_EQ(message, "Windows failed to find the address of the OpenGL function \"glLinkProgram\": " +
                           SystemText(ERROR_PROC_NOT_FOUND));
}

TEST_F(OpenGlFunctionsTest, MissingWithoutErrorTextIsNull)
{
    fake::OpenGl().procAddressOverrides["glLinkProgram"] = 0;

    EXPECT_EQ(GetOpenGlFunction("glLinkProgram", nullptr), nullptr);

    EXPECT_THAT(LookupCalls(), ElementsAre("wglGetProcAddress", "LoadLibraryA", "GetProcAddress", "FreeLibrary"));
}

// Out of memory

TEST_F(OpenGlFunctionsTest, OutOfMemoryKeepsTheTextGivesNull)
{
    fake::OpenGl().procAddressOverrides["glLinkProgram"] = 0;
    // The message is the first thing allocated after the library has been given back.
    fake::On("FreeLibrary").ThenRuns(FailNextAllocation);
    std::string message = "left alone";
    // Starts as non-null, so the null checked below can only come from the call's return value.
    PROC address = reinterpret_cast<PROC>(kLibraryAddress);

    EXPECT_NO_THROW(address = GetOpenGlFunction("glLinkProgram", &message));

    EXPECT_EQ(address, nullptr);
    EXPECT_FALSE(AllocationFailureIsPending()) << "an allocation did fail";
    EXPECT_EQ(message, "left alone");
}

TEST_F(OpenGlFunctionsTest, OutOfMemoryStillFailsTheLoad)
{
    fake::Windows().currentContext = nullptr;
    // Arms the failure once the context has been queried, so it hits the composing of the
    // missing-context message. The load must still return false, without an exception and with the
    // old text in place.
    fake::On("wglGetCurrentContext").ThenRuns(FailNextAllocation);
    std::string message = "left alone";
    bool loaded = true;

    EXPECT_NO_THROW(loaded = LoadOpenGlFunctions(&message));

    EXPECT_FALSE(loaded);
    EXPECT_FALSE(AllocationFailureIsPending()) << "an allocation did fail";
    EXPECT_EQ(message, "left alone");
    ExpectLoadedUpTo(0);
}
} // namespace
