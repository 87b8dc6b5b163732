#include "scene/Transforms.h"

#include <cmath>
#include <cstddef>

namespace
{
// The rotation block of MakeLocalToWorld: rotationBlock[r][c] is row r, column c.
using RotationBlock = std::array<std::array<float, 3>, 3>;

RotationBlock MakeRotationBlock(const Quaternion& orientation)
{
    const float w = orientation.w;
    const float x = orientation.x;
    const float y = orientation.y;
    const float z = orientation.z;
    return RotationBlock{{
        {1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y},
        {2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * w * x},
        {2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y},
    }};
}

float& Element(Matrix4& matrix, std::size_t row, std::size_t column)
{
    return matrix.elements[4 * row + column];
}

// Bottom row (0, 0, 0, 1): the transforms are affine.
void SetAffineBottomRow(Matrix4& matrix)
{
    Element(matrix, 3, 3) = 1.0f;
}

// The projection's built-in parameters. The half-angle is π/6 as a float; the aspect ratio is
// 1.33, not 800/600. The depth terms (far + near)/(near - far) and 2·far·near/(near - far) for
// near 0.1 and far 100 are constants, bit patterns 0xbf80419a and 0xbe4d0148.
constexpr float kHalfVerticalFieldOfView = 0.5235988f;
constexpr float kAspectRatio = 1.33f;
constexpr float kDepthScale = -1.002002f;
constexpr float kDepthOffset = -0.2002002f;
} // namespace

Matrix4 MakeLocalToWorld(const Quaternion& orientation, const Vector3& position)
{
    const RotationBlock rotation = MakeRotationBlock(orientation);
    Matrix4 matrix;
    for (std::size_t row = 0; row < 3; ++row)
    {
        for (std::size_t column = 0; column < 3; ++column)
        {
            Element(matrix, row, column) = rotation[row][column];
        }
    }
    Element(matrix, 0, 3) = position.x;
    Element(matrix, 1, 3) = position.y;
    Element(matrix, 2, 3) = position.z;
    SetAffineBottomRow(matrix);
    return matrix;
}

Matrix4 MakeWorldToView(const Quaternion& cameraOrientation, const Vector3& cameraPosition)
{
    // Undoing a rotation is rotating by its transpose; undoing the translation is moving by
    // minus the camera position expressed in the rotated axes.
    const RotationBlock rotation = MakeRotationBlock(cameraOrientation);
    const float px = cameraPosition.x;
    const float py = cameraPosition.y;
    const float pz = cameraPosition.z;
    Matrix4 matrix;
    for (std::size_t row = 0; row < 3; ++row)
    {
        const float first = rotation[0][row];
        const float second = rotation[1][row];
        const float third = rotation[2][row];
        Element(matrix, row, 0) = first;
        Element(matrix, row, 1) = second;
        Element(matrix, row, 2) = third;
        Element(matrix, row, 3) = -(first * px + second * py + third * pz);
    }
    SetAffineBottomRow(matrix);
    return matrix;
}

Matrix4 MakeViewToScreen()
{
    // The tangent alone is taken in double precision, then rounded to a float.
    const float tangent = static_cast<float>(std::tan(static_cast<double>(kHalfVerticalFieldOfView)));
    const float yScale = 1.0f / tangent;
    const float xScale = yScale / kAspectRatio;

    Matrix4 matrix;
    Element(matrix, 0, 0) = xScale;
    Element(matrix, 1, 1) = yScale;
    Element(matrix, 2, 2) = kDepthScale;
    Element(matrix, 2, 3) = kDepthOffset;
    // The perspective divide by -z: the camera looks along -z.
    Element(matrix, 3, 2) = -1.0f;
    return matrix;
}
