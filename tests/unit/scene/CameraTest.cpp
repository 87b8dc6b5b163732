#include "scene/Camera.h"

#include <gtest/gtest.h>

namespace
{
// The camera lives for the whole test program: this test must see it as the program's first
// GetCamera call leaves it, so no other test of this program changes it for good.
TEST(CameraTest, StartsAtZ10Unrotated)
{
    const Camera& camera = GetCamera();

    EXPECT_EQ(camera.orientation.w, 1.0f);
    EXPECT_EQ(camera.orientation.x, 0.0f);
    EXPECT_EQ(camera.orientation.y, 0.0f);
    EXPECT_EQ(camera.orientation.z, 0.0f);
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(camera.position.z, 10.0f);
}

TEST(CameraTest, ReturnsTheSameRecord)
{
    Camera& first = GetCamera();
    const Vector3 start = first.position;

    first.position.x = 3.5f;
    const Camera& second = GetCamera();

    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second.position.x, 3.5f);
    first.position = start;
}

TEST(CameraTest, StartViewMovesTenAlongMinusZ)
{
    const Camera& camera = GetCamera();
    std::array<float, 16> expected{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10, 0, 0, 0, 1};

    EXPECT_EQ(MakeWorldToView(camera.orientation, camera.position).elements, expected);
}
} // namespace
