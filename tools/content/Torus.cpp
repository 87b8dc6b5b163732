#include "MeshBuilding.h"
#include "Shapes.h"
#include "Trigonometry.h"

namespace content
{
namespace
{
bool CheckTorusParameters(const TorusParameters& p, std::string& error)
{
    if (!(p.tubeRadius > 0.0 && p.ringRadius > p.tubeRadius))
    {
        error = "the torus needs 0 < tubeRadius < ringRadius, so that its tube does not cross the axis";
        return false;
    }
    if (p.ringSegments < 3 || p.tubeSegments < 3 || std::uint64_t{p.ringSegments} * p.tubeSegments > kMostVertices)
    {
        error = "the torus needs at least 3 ring and 3 tube segments, and at most 2^24 vertices";
        return false;
    }
    return true;
}

// Turns v about the x axis by the angle whose sine and cosine are given.
Vector3d TurnAboutX(Vector3d v, SineCosine angle)
{
    return {v.x, angle.cosine * v.y - angle.sine * v.z, angle.sine * v.y + angle.cosine * v.z};
}
} // namespace

bool MakeTorus(const TorusParameters& p, const BakedLight& light, MeshData& mesh, std::string& error)
{
    if (!CheckTorusParameters(p, error))
    {
        return false;
    }
    const SineCosine tilt = SineCosineOfTurn(p.tiltDegrees, 360);
    const Vector3d up{0.0, 1.0, 0.0};

    MeshData torus;
    torus.vertices.reserve(std::size_t{p.ringSegments} * p.tubeSegments);
    for (std::uint32_t i = 0; i < p.ringSegments; ++i)
    {
        const SineCosine around = SineCosineOfTurn(i, p.ringSegments);
        const Vector3d outwards{around.cosine, 0.0, around.sine};
        const ColourRgb colour = HueColour(static_cast<double>(i) / p.ringSegments, p.saturation, p.value);
        for (std::uint32_t j = 0; j < p.tubeSegments; ++j)
        {
            const SineCosine tube = SineCosineOfTurn(j, p.tubeSegments);
            const Vector3d normal = tube.cosine * outwards + tube.sine * up;
            const Vector3d position = p.ringRadius * outwards + p.tubeRadius * normal;
            const Vector3d tiltedNormal = TurnAboutX(normal, tilt);
            torus.vertices.push_back(
                MakeMeshVertex(TurnAboutX(position, tilt), Shade(colour, tiltedNormal, light), 1.0));
        }
    }

    // Going round the ring (i) and then round the tube (j) turns inwards, so each quad's
    // corners are listed tube step first to face outwards.
    const auto index = [&p](std::uint32_t i, std::uint32_t j)
    { return (i % p.ringSegments) * p.tubeSegments + (j % p.tubeSegments); };
    torus.indices.reserve(6 * torus.vertices.size());
    for (std::uint32_t i = 0; i < p.ringSegments; ++i)
    {
        for (std::uint32_t j = 0; j < p.tubeSegments; ++j)
        {
            const std::uint32_t here = index(i, j);
            const std::uint32_t nextAround = index(i + 1, j);
            const std::uint32_t nextInTube = index(i, j + 1);
            const std::uint32_t nextBoth = index(i + 1, j + 1);
            AddTriangle(torus, here, nextInTube, nextAround);
            AddTriangle(torus, nextAround, nextInTube, nextBoth);
        }
    }
    mesh = std::move(torus);
    return true;
}
} // namespace content
