#pragma once

#include <array>

// The scene's value types and the three transforms that every drawn object hands to its
// shaders. Everything is single precision and a plain value; nothing is allocated.

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Scalar part first. Never normalised: the transforms use the components as stored.
struct Quaternion
{
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Element 4r + c is row r, column c of a matrix that transforms column vectors, so the
// translation sits in elements 3, 7 and 11. The elements go to glUniformMatrix4fv in this
// order with transpose GL_FALSE: the shaders then multiply with the vector on the left.
struct Matrix4
{
    std::array<float, 16> elements{};
};

// Rotation by the orientation, then translation by the position. The rotation block is the
// transpose of the textbook quaternion block: row 0 is (1 - 2y² - 2z², 2xy + 2wz, 2xz - 2wy).
Matrix4 MakeLocalToWorld(const Quaternion& orientation, const Vector3& position);

// The inverse of MakeLocalToWorld for the same arguments, in closed form for a rigid
// transform (exact only for a unit quaternion).
Matrix4 MakeWorldToView(const Quaternion& cameraOrientation, const Vector3& cameraPosition);

// The fixed right-handed perspective projection: 60° vertical field of view, aspect 1.33,
// view depths -0.1 to -100 mapped to normalised depths -1 to +1.
Matrix4 MakeViewToScreen();
