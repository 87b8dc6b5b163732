#include "scene/Transforms.h"

#include <cmath>
#include <cstddef>

namespace
{
// A float whose every operation is rounded to single precision (see RoundToSingle), so that
// the formulas below can be written as the matrices are defined, left to right.
struct Single
{
    float value;
};

Single operator+(Single left, Single right)
{
    return Single{RoundToSingle(left.value + right.value)};
}

Single operator-(Single left, Single right)
{
    return Single{RoundToSingle(left.value - right.value)};
}

Single operator*(Single left, Single right)
{
    return Single{RoundToSingle(left.value * right.value)};
}

Single operator/(Single left, Single right)
{
    return Single{RoundToSingle(left.value / right.value)};
}

Single operator-(Single operand)
{
    return Single{-operand.value};
}

// The rotation block of MakeLocalToWorld: rotationBlock[r][c] is row r, column c.
using RotationBlock = std::array<std::array<Single, 3>, 3>;

RotationBlock MakeRotationBlock(const Quaternion& orientation)
{
    const Single one{1.0f};
    const Single two{2.0f};
    const Single w{orientation.w};
    const Single x{orientation.x};
    const Single y{orientation.y};
    const Single z{orientation.z};
    return RotationBlock{{
        {one - two * y * y - two * z * z, two * x * y + two * w * z, two * x * z - two * w * y},
        {two * x * y - two * w * z, one - two * x * x - two * z * z, two * y * z + two * w * x},
        {two * x * z + two * w * y, two * y * z - two * w * x, one - two * x * x - two * y * y},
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

// The double result of a double function, rounded to double precision (see RoundToSingle).
double RoundToDouble(double value)
{
#if FLT_EVAL_METHOD == 0
    return value;
#else
    volatile double rounded = value;
    return rounded;
#endif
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
            Element(matrix, row, column) = rotation[row][column].value;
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
    const Single px{cameraPosition.x};
    const Single py{cameraPosition.y};
    const Single pz{cameraPosition.z};
    Matrix4 matrix;
    for (std::size_t row = 0; row < 3; ++row)
    {
        const Single first = rotation[0][row];
        const Single second = rotation[1][row];
        const Single third = rotation[2][row];
        Element(matrix, row, 0) = first.value;
        Element(matrix, row, 1) = second.value;
        Element(matrix, row, 2) = third.value;
        Element(matrix, row, 3) = (-(first * px + second * py + third * pz)).value;
    }
    SetAffineBottomRow(matrix);
    return matrix;
}

Matrix4 MakeViewToScreen()
{
    const double tangent = RoundToDouble(std::tan(static_cast<double>(kHalfVerticalFieldOfView)));
    const Single yScale = Single{1.0f} / Single{RoundToSingle(static_cast<float>(tangent))};
    const Single xScale = yScale / Single{kAspectRatio};

    Matrix4 matrix;
    Element(matrix, 0, 0) = xScale.value;
    Element(matrix, 1, 1) = yScale.value;
    Element(matrix, 2, 2) = kDepthScale;
    Element(matrix, 2, 3) = kDepthOffset;
    // The perspective divide by -z: the camera looks along -z.
    Element(matrix, 3, 2) = -1.0f;
    return matrix;
}
