#pragma once

// What the program's graphics records hold after a shut-down, read the same way on the fakes and
// on a real context.
#include "graphics/GraphicsLifecycle.h"
#include "graphics/RenderingContext.h"

#include <gtest/gtest.h>

// No OpenGL names left in the records, and no window, device context or rendering context held.
inline void ExpectGraphicsRecordsCleared()
{
    EXPECT_EQ(g_meshEffect.programId, 0u);
    EXPECT_EQ(g_transparentEffect.programId, 0u);
    EXPECT_EQ(g_torusMesh.vertexArrayId, 0u);
    EXPECT_EQ(g_floorMesh.vertexArrayId, 0u);
    EXPECT_EQ(g_transparentObjectMesh.vertexArrayId, 0u);
    EXPECT_EQ(g_renderingWindow, nullptr);
    EXPECT_EQ(g_deviceContext, nullptr);
    EXPECT_EQ(g_renderingContext, nullptr);
}
