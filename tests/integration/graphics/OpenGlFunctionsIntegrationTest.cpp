/*
 * Checks LoadOpenGlFunctions and GetOpenGlFunction against what Windows and the driver answer when
 * asked directly. The loaded functions sit in global pointers that outlive a test, so the fixture
 * clears them on both sides of each one. A test that needs a current context makes its own
 * RealOpenGlContext, and the one for the failing load makes none.
 */
#include "graphics/OpenGlFunctions.h"

#include "integration/support/RealOpenGlContext.h"

#include "diagnostics/ErrorReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace
{
const std::string kMissingFunctionSentence = "Windows failed to find the address of the OpenGL function \"";

struct Slot
{
    const char* name;
    std::uintptr_t address;
};

// Takes a snapshot: each table entry becomes its name as text with the pointer's value at the time
// of the call. It must be called after the load under test, as later changes do not show in it.
std::vector<Slot> Slots()
{
#define KRV_SLOT(returnType, name, parameters) Slot{#name, reinterpret_cast<std::uintptr_t>(name)},
    return {KRV_OPENGL_FUNCTIONS(KRV_SLOT)};
#undef KRV_SLOT
}

void ClearTable()
{
#define KRV_CLEAR_SLOT(returnType, name, parameters) name = nullptr;
    KRV_OPENGL_FUNCTIONS(KRV_CLEAR_SLOT)
#undef KRV_CLEAR_SLOT
}

class OpenGlFunctionsIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearTable(); }
    void TearDown() override { ClearTable(); }
};

TEST_F(OpenGlFunctionsIntegrationTest, LoadsEverySlot)
{
    RealOpenGlContext context;
    ASSERT_EQ(context.Failure(), "");
    std::string message;

    ASSERT_TRUE(LoadOpenGlFunctions(&message)) << message;

    EXPECT_EQ(message, "");
    for (const Slot& slot : Slots())
    {
        EXPECT_NE(slot.address, 0u) << slot.name;
        // The same context is still current, so a second lookup must give the same address. This
        // catches a pointer stored under the wrong name.
        EXPECT_EQ(slot.address, reinterpret_cast<std::uintptr_t>(wglGetProcAddress(slot.name))) << slot.name;
    }
}

TEST_F(OpenGlFunctionsIntegrationTest, LoadedSlotsCallTheDriver)
{
    RealOpenGlContext context;
    ASSERT_EQ(context.Failure(), "");
    ASSERT_TRUE(LoadOpenGlFunctions(nullptr));

    const GLuint program = glCreateProgram();
    EXPECT_NE(program, 0u);
    // Starts at a value the query does not give, so GL_FALSE proves that the call wrote its
    // answer.
    GLint linked = -1;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE) << "a new program is not linked yet";
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGlFunctionsIntegrationTest, NoCurrentContextFailsTheLoad)
{
    // A precondition: a context left current by an earlier test would let the load succeed.
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    std::string message;

    EXPECT_FALSE(LoadOpenGlFunctions(&message));

    EXPECT_EQ(message, "OpenGL extensions can't be loaded without a current OpenGL context");
    for (const Slot& slot : Slots())
    {
        EXPECT_EQ(slot.address, 0u) << slot.name;
    }
}

TEST_F(OpenGlFunctionsIntegrationTest, FindsOpenGl11InTheLibrary)
{
    RealOpenGlContext context;
    ASSERT_EQ(context.Failure(), "");
    // Windows exports the OpenGL 1.1 functions from opengl32.dll itself, and wglGetProcAddress
    // does not promise to find them, so the expected address comes from the module.
    const PROC exported = GetProcAddress(GetModuleHandleA("opengl32.dll"), "glClear");
    ASSERT_NE(exported, nullptr);
    std::string message;

    EXPECT_EQ(GetOpenGlFunction("glClear", &message), exported);

    EXPECT_EQ(message, "");
}

TEST_F(OpenGlFunctionsIntegrationTest, UnknownNameGivesTheLookupsError)
{
    RealOpenGlContext context;
    ASSERT_EQ(context.Failure(), "");
    const char* const unknown = "glKrvNoSuchFunction";
    // What the driver says for the name, asked directly.
    const PROC direct = wglGetProcAddress(unknown);
    // Read straight after the lookup, before another call can replace the thread's last error.
    const DWORD directError = GetLastError();
    ASSERT_EQ(direct, nullptr);
    std::string message;

    EXPECT_EQ(GetOpenGlFunction(unknown, &message), nullptr);

    EXPECT_EQ(message, kMissingFunctionSentence + unknown + "\": " + WindowsErrorText(directError));
}
} // namespace
