/*
 * Checks the three matrices that take a point from object space to the screen: local to world,
 * world to view, and the projection. Matrices are 16 floats stored row by row and applied to
 * column vectors, so a translation sits at elements 3, 7 and 11. Where inputs allow exact float
 * results, elements are compared exactly or bit by bit; where rounding is unavoidable, the helpers
 * multiply in double and the tests allow a small tolerance.
 */
#include "scene/Transforms.h"

#include "support/CaseNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using test_cases::operator<<;

using Elements = std::array<float, 16>;

constexpr Elements kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Comparing bits is stricter than comparing floats, as 0.0 and -0.0 are equal but differ in bits.
// Copying the bytes is the well-defined way to read them.
std::uint32_t BitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float FloatWithBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// M·p for a column vector p, in double so that the check adds no float rounding of its own.
std::array<double, 4> Transform(const Matrix4& matrix, const std::array<double, 4>& point)
{
    // Must start at zero, because the loop adds to it.
    std::array<double, 4> result{};
    for (std::size_t row = 0; row < 4; ++row)
    {
        for (std::size_t column = 0; column < 4; ++column)
        {
            // Row r and column c are at 4 * r + c; row 1, column 3 is element 7, the y
            // translation.
            result[row] += static_cast<double>(matrix.elements[4 * row + column]) * point[column];
        }
    }
    return result;
}

// The matrix product left · right, which applies right first. Sums are kept in double and rounded
// to float once, at the end.
Elements Product(const Matrix4& left, const Matrix4& right)
{
    Elements product{};
    for (std::size_t row = 0; row < 4; ++row)
    {
        for (std::size_t column = 0; column < 4; ++column)
        {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
            {
                sum += static_cast<double>(left.elements[4 * row + k]) *
                       static_cast<double>(right.elements[4 * k + column]);
            }
            product[4 * row + column] = static_cast<float>(sum);
        }
    }
    return product;
}

// Integer components keep every product and sum exact, so each element can be worked out by
// hand: 2x² = 8, 2y² = 18, 2z² = 32, 2xy = 12, 2xz = 16, 2yz = 24, 2wx = 4, 2wy = 6, 2wz = 8.
const Quaternion kDistinctComponents{1.0f, 2.0f, 3.0f, 4.0f};

TEST(MakeLocalToWorldTest, DefaultAtOriginIsIdentity)
{
    EXPECT_EQ(MakeLocalToWorld(Quaternion{}, Vector3{}).elements, kIdentity);
}

TEST(MakeLocalToWorldTest, PositionFillsTheLastColumn)
{
    const Elements expected{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};

    EXPECT_EQ(MakeLocalToWorld(Quaternion{}, Vector3{1.0f, 2.0f, 3.0f}).elements, expected);
}

// Here row 0, column 1 is 2xy + 2wz = 12 + 8 = 20, where the usual formula for column vectors has
// 2xy - 2wz = 4. The first row is therefore -49, 20, 10. The quaternion's length isn't 1, so this
// is no real rotation, but it gives each off-diagonal element its own sum and would expose a
// changed sign.
TEST(MakeLocalToWorldTest, RotationIsTransposedTextbook)
{
    const Elements expected{
        1 - 18 - 32, 12 + 8,     16 - 6,     0.5f,  //
        12 - 8,      1 - 8 - 32, 24 + 4,     -2.0f, //
        16 + 6,      24 - 4,     1 - 8 - 18, 7.0f,  //
        0,           0,          0,          1,     //
    };

    EXPECT_EQ(MakeLocalToWorld(kDistinctComponents, Vector3{0.5f, -2.0f, 7.0f}).elements, expected);
}

// Shows the turning direction of the transposed block. With w = z = cos 45°, element 0 is 1 - 2z²,
// about 0, and element 4 is 2xy - 2wz, about -1, so the x axis goes to -y. The usual formula would
// send it to +y.
TEST(MakeLocalToWorldTest, QuarterTurnTurnsXToMinusY)
{
    const float halfAngleCosine = FloatWithBits(0x3f3504f3); // cos 45° = sin 45° as a float
    const Matrix4 matrix = MakeLocalToWorld(Quaternion{halfAngleCosine, 0.0f, 0.0f, halfAngleCosine}, Vector3{});

    const std::array<double, 4> turned = Transform(matrix, {1.0, 0.0, 0.0, 0.0});

    EXPECT_NEAR(turned[0], 0.0, 1e-6);
    EXPECT_NEAR(turned[1], -1.0, 1e-6);
    EXPECT_NEAR(turned[2], 0.0, 1e-6);
    EXPECT_EQ(turned[3], 0.0);
}

TEST(MakeLocalToWorldTest, RoundsEveryStepToFloat)
{
    // For these components 1 - 2y² - 2z² rounded once is 0xbd15b124; rounding each product and
    // each difference to a float, as the transform does, gives 0xbd15b128.
    const Quaternion orientation{1.0f, 0.0f, FloatWithBits(0x3f070d78), FloatWithBits(0xbefacf2f)};

    // The two results are only four float steps apart, about 1.5e-8, so a tolerance like the 1e-6
    // used above would hide the difference.
    EXPECT_EQ(BitsOf(MakeLocalToWorld(orientation, Vector3{}).elements[0]), 0xbd15b128u);
}

struct DegenerateQuaternionCase
{
    const char* name;
    Quaternion orientation;
};

class DegenerateQuaternionTest : public ::testing::TestWithParam<DegenerateQuaternionCase>
{
};

// The scalar part enters only through products with x, y and z, so any scalar with a zero
// vector part leaves the rotation block at the identity: nothing is normalised.
TEST_P(DegenerateQuaternionTest, GivesTheIdentityRotation)
{
    // Non-zero, so the test also shows that the translation is unaffected by such an orientation.
    const Vector3 position{4.0f, 5.0f, 6.0f};

    // Normalising the all-zero quaternion would divide 0 by 0, and the resulting NaN would be
    // unequal to anything.
    EXPECT_EQ(MakeLocalToWorld(GetParam().orientation, position).elements,
              MakeLocalToWorld(Quaternion{}, position).elements);
    EXPECT_EQ(MakeWorldToView(GetParam().orientation, position).elements,
              MakeWorldToView(Quaternion{}, position).elements);
}

INSTANTIATE_TEST_SUITE_P(Transforms, DegenerateQuaternionTest,
                         ::testing::Values(DegenerateQuaternionCase{"AllZero", {0.0f, 0.0f, 0.0f, 0.0f}},
                                           DegenerateQuaternionCase{"ScalarTwo", {2.0f, 0.0f, 0.0f, 0.0f}}),
                         test_cases::ByName());

TEST(MakeWorldToViewTest, StartLooksAtOriginFromTen)
{
    Elements expected = kIdentity;
    // Row 2, column 3, the z translation: a camera at z = 10 moves the world by -10.
    expected[11] = -10.0f;

    EXPECT_EQ(MakeWorldToView(Quaternion{}, Vector3{0.0f, 0.0f, 10.0f}).elements, expected);
}

// The translation must pass through the view rotation before it is negated. For the first row, -49
// · 1 + 4 · (-2) + 22 · 0.5 = -46, so the entry is 46; merely negating the position would give -1.
TEST(MakeWorldToViewTest, TransposesAndMovesBack)
{
    // The local-to-world block of kDistinctComponents transposed; each translation entry is
    // minus its row times the position (1, -2, 0.5).
    const Elements expected{
        -49, 4,   22,  -(-49 - 8 + 11),    //
        20,  -39, 20,  -(20 + 78 + 10),    //
        10,  28,  -25, -(10 - 56 - 12.5f), //
        0,   0,   0,   1,                  //
    };

    EXPECT_EQ(MakeWorldToView(kDistinctComponents, Vector3{1.0f, -2.0f, 0.5f}).elements, expected);
}

// The length must be 1: the view matrix uses the transposed rotation, and a transpose equals the
// inverse only for a true rotation.
struct RigidTransformCase
{
    const char* name;
    Quaternion orientation; // of length 1
    Vector3 position;
};

class WorldToViewInverseTest : public ::testing::TestWithParam<RigidTransformCase>
{
};

// Moving a point into the world and then into the view of the same pose must return it unchanged,
// so the product is the identity. This ties the two functions together without fixing the sign
// convention of either.
TEST_P(WorldToViewInverseTest, UndoesLocalToWorld)
{
    const RigidTransformCase& scenario = GetParam();

    const Elements product = Product(MakeWorldToView(scenario.orientation, scenario.position),
                                     MakeLocalToWorld(scenario.orientation, scenario.position));

    for (std::size_t index = 0; index < 16; ++index)
    {
        EXPECT_NEAR(product[index], kIdentity[index], 1e-5) << "element " << index;
    }
}

// The turns cover one axis, three equal axes and unequal components. Four halves mean a turn of
// 120° about the diagonal, since cos 60° = 0.5; Oblique is (1, 2, 3, 4) divided by its length,
// √30.
INSTANTIATE_TEST_SUITE_P(
    Transforms, WorldToViewInverseTest,
    ::testing::Values(
        RigidTransformCase{"Identity", {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}},
        RigidTransformCase{"QuarterTurnAboutZ", {0.70710677f, 0.0f, 0.0f, 0.70710677f}, {3.0f, -1.0f, 2.0f}},
        RigidTransformCase{"ThirdTurnAboutTheDiagonal", {0.5f, 0.5f, 0.5f, 0.5f}, {-4.0f, 0.25f, 9.0f}},
        RigidTransformCase{"Oblique", {0.18257418f, 0.36514837f, 0.5477226f, 0.73029673f}, {1.5f, 2.5f, -3.5f}}),
    test_cases::ByName());

// Element 14 is -1, so w becomes -z and the later division by w gives the perspective. Elements 10
// and 11 follow from near 0.1 and far 100: -(100.1 / 99.9) is about -1.002, and -(20 / 99.9) about
// -0.2002.
TEST(MakeViewToScreenTest, HoldsTheExactTerms)
{
    const Matrix4 projection = MakeViewToScreen();

    EXPECT_EQ(projection.elements[0], 1.3022939f);
    EXPECT_EQ(BitsOf(projection.elements[0]), 0x3fa6b191u);
    EXPECT_EQ(projection.elements[5], 1.7320509f);
    EXPECT_EQ(BitsOf(projection.elements[5]), 0x3fddb3d8u);
    EXPECT_EQ(BitsOf(projection.elements[10]), 0xbf80419au);
    EXPECT_EQ(BitsOf(projection.elements[11]), 0xbe4d0148u);
    EXPECT_EQ(projection.elements[14], -1.0f);
    for (std::size_t index : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u})
    {
        EXPECT_EQ(projection.elements[index], 0.0f) << "element " << index;
    }
}

// At z = -0.1 the clip z is about 0.1002 - 0.2002 = -0.1 with w = 0.1, which divides to -1. At z =
// -100 it is about 100.2 - 0.2 = 100 with w = 100, which gives 1.
TEST(MakeViewToScreenTest, MapsNearAndFarToMinusOneAndOne)
{
    const Matrix4 projection = MakeViewToScreen();

    const std::array<double, 4> nearPoint = Transform(projection, {0.0, 0.0, -0.1, 1.0});
    const std::array<double, 4> farPoint = Transform(projection, {0.0, 0.0, -100.0, 1.0});

    EXPECT_NEAR(nearPoint[2] / nearPoint[3], -1.0, 1e-5);
    EXPECT_NEAR(farPoint[2] / farPoint[3], 1.0, 1e-5);
}

TEST(MakeViewToScreenTest, KeepsAspectRatioOf4To3)
{
    const Matrix4 projection = MakeViewToScreen();

    // The ratio is 1.33 itself: an exact 4 / 3 would be off by about 0.0033, far outside the
    // tolerance.
    EXPECT_NEAR(static_cast<double>(projection.elements[5]) / projection.elements[0], 1.33, 1e-6);
    // π / 6 is half of a 60° vertical field of view, and 1 / tan 30° is about 1.732.
    EXPECT_NEAR(projection.elements[5], 1.0 / std::tan(3.14159265358979 / 6.0), 1e-6);
}
} // namespace
