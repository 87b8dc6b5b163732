// A frame allocates no memory: the program is started up on its real main window with the
// shipped content, and the heap calls of many frames are counted. This test program replaces
// the global operator new and delete to count their calls; where the linker can wrap the C
// heap functions (MinGW's ld, see tests/integration/CMakeLists.txt), malloc, calloc and
// realloc are counted too, for every caller linked into the program: the core, the C++ library
// and operator new itself. Allocations made inside system DLLs (the OpenGL driver, Wine) are
// not the program's and are not seen. The test counts calls; it never measures time.
#include "controls/KeyboardControls.h"
#include "graphics/FrameRendering.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/MeshFile.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"
#include "graphics/ShaderStages.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include "integration/support/MessageBoxWatch.h"
#include "integration/support/ProgramMainWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

using ::testing::IsEmpty;

namespace
{
// Single-threaded: everything counted runs on the test's thread.
bool g_counting = false;
long g_operatorNewCalls = 0;
long g_cHeapCalls = 0;

void CountOperatorNew()
{
    if (g_counting)
    {
        ++g_operatorNewCalls;
    }
}

void* AllocateOrThrow(std::size_t size)
{
    CountOperatorNew();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    CountOperatorNew();
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept
{
    CountOperatorNew();
    return _aligned_malloc(size == 0 ? 1 : size, static_cast<std::size_t>(alignment));
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    if (void* memory = AllocateAlignedOrNull(size, alignment))
    {
        return memory;
    }
    throw std::bad_alloc();
}

struct HeapCalls
{
    long operatorNew = 0;
    long cHeap = 0;
};

// The heap calls that `work` makes.
template <typename Work> HeapCalls CountHeapCalls(Work work)
{
    g_operatorNewCalls = 0;
    g_cHeapCalls = 0;
    g_counting = true;
    work();
    g_counting = false;
    return HeapCalls{g_operatorNewCalls, g_cHeapCalls};
}

constexpr bool kCountsCHeapCalls =
#if defined(KRV_COUNT_C_HEAP_CALLS)
    true;
#else
    false;
#endif
} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedOrNull(size, alignment);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    _aligned_free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    _aligned_free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    _aligned_free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    _aligned_free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    _aligned_free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    _aligned_free(memory);
}

#if defined(KRV_COUNT_C_HEAP_CALLS)
// NOTE: ld's --wrap=malloc sends every call to malloc in the linked objects to __wrap_malloc,
// and __real_malloc to the C runtime's own; calls from inside DLLs are not linked here and
// stay unwrapped.
extern "C"
{
    void* __real_malloc(std::size_t size);
    void* __real_calloc(std::size_t count, std::size_t size);
    void* __real_realloc(void* memory, std::size_t size);

    void* __wrap_malloc(std::size_t size)
    {
        g_cHeapCalls += g_counting ? 1 : 0;
        return __real_malloc(size);
    }
    void* __wrap_calloc(std::size_t count, std::size_t size)
    {
        g_cHeapCalls += g_counting ? 1 : 0;
        return __real_calloc(count, size);
    }
    void* __wrap_realloc(void* memory, std::size_t size)
    {
        g_cHeapCalls += g_counting ? 1 : 0;
        return __real_realloc(memory, size);
    }
}
#endif

namespace
{
constexpr int kWarmUpFrames = 5;
constexpr int kCountedFrames = 200;

// One frame of the main loop, without its message: the clock, the controls, the drawing.
void Frame()
{
    g_frameClock.Tick();
    UpdateControls();
    RenderFrame();
}

// The counters see what they are meant to see, so that a count of zero means something.
TEST(HeapCallCounting, SeesTheCoresAllocations)
{
    // The core composes its texts in strings from operator new.
    std::string text;
    const HeapCalls composed =
        CountHeapCalls([&] { text = MeshFileProblemText("data/torus.mesh", CheckMeshFile(nullptr, 0)); });
    EXPECT_GE(composed.operatorNew, 1) << text;
    if (kCountsCHeapCalls)
    {
        EXPECT_GE(composed.cHeap, composed.operatorNew) << "operator new takes its memory from malloc";
    }

    // The shader reader takes its buffer from malloc directly.
    char* source = nullptr;
    std::uint32_t size = 0;
    bool read = false;
    const HeapCalls reading =
        CountHeapCalls([&] { read = ReadShaderSource("data/shaders/mesheffect.frag", source, size, nullptr); });
    free(source);
    EXPECT_TRUE(read);
    if (kCountsCHeapCalls)
    {
        EXPECT_GE(reading.cHeap, 1);
    }
    else
    {
        GTEST_SKIP() << "the C heap functions cannot be wrapped with this linker";
    }
}

class FramesOfTheStartedProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Opened()) << "the main window could not be opened";
        ASSERT_TRUE(InitializeGraphics());
        ASSERT_THAT(watch.Texts(), IsEmpty());
        ASSERT_EQ(g_renderList.size(), 3u);
    }

    MessageBoxWatch watch;
    ProgramMainWindow window;
};

TEST_F(FramesOfTheStartedProgram, AllocateNoMemory)
{
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
    {
        Frame();
    }

    const HeapCalls calls = CountHeapCalls(
        []
        {
            for (int frame = 0; frame < kCountedFrames; ++frame)
            {
                Frame();
            }
        });

    EXPECT_EQ(calls.operatorNew, 0) << "operator new calls in " << kCountedFrames << " frames";
    EXPECT_EQ(calls.cHeap, 0) << "malloc, calloc and realloc calls in " << kCountedFrames << " frames";
    // The last frame drew the whole list: what its last object bound is still bound.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(static_cast<GLuint>(program), g_transparentEffect.programId);
    GLint vertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(static_cast<GLuint>(vertexArray), g_transparentObjectMesh.vertexArrayId);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_THAT(watch.Texts(), IsEmpty());
}
} // namespace
