#pragma once

#include <cmath>

namespace content
{
// Geometry is computed in double precision and rounded to the file's single-precision floats
// once, when a vertex is stored. Only the basic operations and std::sqrt are used, which
// IEEE 754 rounds exactly, so the results are the same on every machine.
struct Vector3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

constexpr Vector3d operator+(Vector3d a, Vector3d b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr Vector3d operator-(Vector3d a, Vector3d b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr Vector3d operator*(double s, Vector3d v)
{
    return {s * v.x, s * v.y, s * v.z};
}

constexpr double Dot(Vector3d a, Vector3d b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vector3d Cross(Vector3d a, Vector3d b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Length(Vector3d v)
{
    return std::sqrt(Dot(v, v));
}

// The zero vector stays zero.
inline Vector3d Normalised(Vector3d v)
{
    const double length = Length(v);
    return length > 0.0 ? (1.0 / length) * v : v;
}
} // namespace content
