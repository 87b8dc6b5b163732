/*
 * Runs CreateRenderingContext and ReleaseRenderingContext on a real window and compares their
 * global handles with what Windows reports. The fixture puts its window into g_renderingWindow
 * before each test, creation fills in the device and rendering contexts, and release must set all
 * three back to null.
 */
#include "graphics/RenderingContext.h"

#include "integration/support/MessageBoxWatch.h"
#include "integration/support/OwnDeviceContextWindow.h"

#include <GL/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::IsEmpty;

namespace
{

class RenderingContextIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(window.Handle(), nullptr);
        g_renderingWindow = window.Handle();
    }
    // Gives back whatever a failed test left, before the window goes.
    void TearDown() override { ReleaseRenderingContext(); }

    MessageBoxWatch reports;
    // A new window for each test, since its pixel format can be set only once.
    OwnDeviceContextWindow window;
};

TEST_F(RenderingContextIntegrationTest, CreatesACurrentContext)
{
    ASSERT_TRUE(CreateRenderingContext()) << ::testing::PrintToString(reports.Texts());

    EXPECT_EQ(g_renderingWindow, window.Handle());
    ASSERT_NE(g_deviceContext, nullptr);
    ASSERT_NE(g_renderingContext, nullptr);
    // A context can exist without being current, so the handles being set is not enough.
    EXPECT_EQ(wglGetCurrentContext(), g_renderingContext);
    EXPECT_EQ(wglGetCurrentDC(), g_deviceContext);
    EXPECT_EQ(WindowFromDC(g_deviceContext), window.Handle());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

TEST_F(RenderingContextIntegrationTest, GetsDoubleBufferedRgbaDepth)
{
    ASSERT_TRUE(CreateRenderingContext()) << ::testing::PrintToString(reports.Texts());

    const int format = GetPixelFormat(g_deviceContext);
    ASSERT_NE(format, 0);
    PIXELFORMATDESCRIPTOR described{};
    ASSERT_NE(DescribePixelFormat(g_deviceContext, format, sizeof(described), &described), 0);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    // Masked with the wanted flags, so further flags in the chosen format do no harm.
    EXPECT_EQ(described.dwFlags & wanted, wanted);
    EXPECT_EQ(described.iPixelType, PFD_TYPE_RGBA);
    // ChoosePixelFormat returns the nearest match, which may have more depth bits than requested,
    // hence a lower bound.
    EXPECT_GE(described.cDepthBits, 16);
}

TEST_F(RenderingContextIntegrationTest, ReleaseLeavesNothing)
{
    ASSERT_TRUE(CreateRenderingContext()) << ::testing::PrintToString(reports.Texts());

    // TearDown calls this a second time, so release must also cope with handles that are already
    // null.
    ReleaseRenderingContext();

    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(g_renderingWindow, nullptr);
    EXPECT_EQ(g_deviceContext, nullptr);
    EXPECT_EQ(g_renderingContext, nullptr);
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

} // namespace
