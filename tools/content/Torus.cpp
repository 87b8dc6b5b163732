#include "MeshBuilding.h"
#include "Shapes.h"
#include "Trigonometry.h"

#include <array>
#include <vector>

namespace content
{
namespace
{
// Keeps the fine grid's index computations far from any overflow.
constexpr std::uint32_t kMostHalvings = 8;

bool CheckTorusParameters(const TorusParameters& p, Failure& failure)
{
    if (!(p.tubeRadius > 0.0 && p.ringRadius > p.tubeRadius))
    {
        return Fail(failure, ExitCode::Internal,
                    "the torus needs 0 < tubeRadius < ringRadius, so that its tube does not cross the axis");
    }
    if (p.ringSegments < 3 || p.tubeSegments < 3 || p.refinement.halvings > kMostHalvings ||
        (std::uint64_t{p.ringSegments} << p.refinement.halvings) *
                (std::uint64_t{p.tubeSegments} << p.refinement.halvings) >
            kMostVertices)
    {
        return Fail(failure, ExitCode::Internal,
                    "the torus needs at least 3 ring and 3 tube segments, at most 8 halvings, and at most 2^24 "
                    "points on its finest grid");
    }
    return true;
}

// Turns v about the x axis by the angle whose sine and cosine are given.
Vector3d TurnAboutX(Vector3d v, SineCosine angle)
{
    return {v.x, angle.cosine * v.y - angle.sine * v.z, angle.sine * v.y + angle.cosine * v.z};
}

// The torus's surface on its finest grid: ring step i of ringSteps around the ring, tube step j
// of tubeSteps around the tube. Indices outside the grid wrap round.
class TorusSurface
{
public:
    TorusSurface(const TorusParameters& parameters, const BakedLight& bakedLight)
        : p(parameters), light(bakedLight), tilt(SineCosineOfTurn(p.tiltDegrees, 360)),
          ringSteps(std::int64_t{p.ringSegments} << p.refinement.halvings),
          tubeSteps(std::int64_t{p.tubeSegments} << p.refinement.halvings)
    {
        for (std::int64_t i = 0; i < ringSteps; ++i)
        {
            around.push_back(SineCosineOfTurn(i, ringSteps));
        }
        for (std::int64_t j = 0; j < tubeSteps; ++j)
        {
            tube.push_back(SineCosineOfTurn(j, tubeSteps));
        }
    }

    std::int64_t RingSteps() const { return ringSteps; }
    std::int64_t TubeSteps() const { return tubeSteps; }

    SurfaceSample At(std::int64_t ring, std::int64_t tubeStep) const
    {
        const std::int64_t i = Wrapped(ring, ringSteps);
        const std::int64_t j = Wrapped(tubeStep, tubeSteps);
        const Vector3d outwards{around[std::size_t(i)].cosine, 0.0, around[std::size_t(i)].sine};
        const Vector3d up{0.0, 1.0, 0.0};
        const ColourRgb colour =
            HueColour(static_cast<double>(i) / static_cast<double>(ringSteps), p.saturation, p.value);
        const Vector3d normal = tube[std::size_t(j)].cosine * outwards + tube[std::size_t(j)].sine * up;
        const Vector3d position = p.ringRadius * outwards + p.tubeRadius * normal;
        const Vector3d tiltedNormal = TurnAboutX(normal, tilt);
        return {TurnAboutX(position, tilt), tiltedNormal, Shade(colour, tiltedNormal, light)};
    }

    // How far the facets between a point and its neighbours, `ringGaps` fine steps before and
    // after it around the ring and `tubeGaps` around the tube, pass inside the round surface
    // halfway between, on the mean: their sagittas, along the normal at the point.
    double MeanSagitta(std::int64_t tubeStep, std::array<std::int64_t, 2> ringGaps,
                       std::array<std::int64_t, 2> tubeGaps) const
    {
        const double tubeCosine = tube[std::size_t(Wrapped(tubeStep, tubeSteps))].cosine;
        const double fromAxis = p.ringRadius + p.tubeRadius * tubeCosine;
        double sagitta = 0.0;
        for (std::size_t k = 0; k < 2; ++k)
        {
            // Inside on the tube's round; on the ring's round outwards from the axis, which on
            // the hole's side of the tube points into the surface.
            sagitta += 0.5 * p.tubeRadius * (1.0 - SineCosineOfTurn(tubeGaps[k], 2 * tubeSteps).cosine);
            sagitta += 0.5 * fromAxis * tubeCosine * (1.0 - SineCosineOfTurn(ringGaps[k], 2 * ringSteps).cosine);
        }
        return sagitta;
    }

private:
    static std::int64_t Wrapped(std::int64_t index, std::int64_t steps) { return ((index % steps) + steps) % steps; }

    const TorusParameters& p;
    const BakedLight& light;
    SineCosine tilt;
    std::int64_t ringSteps;
    std::int64_t tubeSteps;
    std::vector<SineCosine> around;
    std::vector<SineCosine> tube;
};

// Whether the straight interpolation from step `from` to step `to` of a line of the surface's
// samples (`at` gives the sample at a step) strays at a fine step between.
template <typename SampleAt>
bool StraysBetween(const SurfaceSight& sight, std::int64_t from, std::int64_t to, SampleAt at)
{
    const SurfaceSample first = at(from);
    const SurfaceSample last = at(to);
    for (std::int64_t step = from + 1; step < to; ++step)
    {
        const double t = static_cast<double>(step - from) / static_cast<double>(to - from);
        if (sight.Strays(first, last, t, at(step)))
        {
            return true;
        }
    }
    return false;
}

// The same from tube step `from` to `to` on one ring.
bool StraysAlongTube(const TorusSurface& surface, const SurfaceSight& sight, std::int64_t ring, std::int64_t from,
                     std::int64_t to)
{
    return StraysBetween(sight, from, to, [&surface, ring](std::int64_t tube) { return surface.At(ring, tube); });
}

// The same from ring step `from` to `to` at one tube step.
bool StraysAroundRing(const TorusSurface& surface, const SurfaceSight& sight, std::int64_t tube, std::int64_t from,
                      std::int64_t to)
{
    return StraysBetween(sight, from, to, [&surface, tube](std::int64_t ring) { return surface.At(ring, tube); });
}

// The ring steps kept: a ring segment is halved where it strays at any step around the tube.
std::vector<std::int64_t> KeptRings(const TorusSurface& surface, const SurfaceSight& sight, std::int64_t coarseStep)
{
    std::vector<std::int64_t> rings = KeptSteps(0, surface.RingSteps(), coarseStep,
                                                [&](std::int64_t from, std::int64_t to)
                                                {
                                                    for (std::int64_t j = 0; j < surface.TubeSteps(); ++j)
                                                    {
                                                        if (StraysAroundRing(surface, sight, j, from, to))
                                                        {
                                                            return true;
                                                        }
                                                    }
                                                    return false;
                                                });
    rings.pop_back(); // the last is the first again
    return rings;
}

// How the tube's segments are judged: by `sight`, and on the tube's half that faces the axis
// (the hole's side) by `holeSight`.
struct TubeSights
{
    const SurfaceSight& sight;
    const SurfaceSight& holeSight;
};

// The tube steps kept on the ring at `ring`, whose strips reach halfway to its neighbours at
// `previous` and `next`: a tube segment is halved where it strays on any fine ring it serves.
std::vector<std::int64_t> KeptTubeSteps(const TorusSurface& surface, const TubeSights& sights, std::int64_t coarseStep,
                                        std::int64_t previous, std::int64_t ring, std::int64_t next)
{
    const std::int64_t servesFrom = ring - (ring - previous) / 2;
    const std::int64_t servesTo = ring + (next - ring) / 2;
    const std::int64_t tubeSteps = surface.TubeSteps();
    std::vector<std::int64_t> steps =
        KeptSteps(0, tubeSteps, coarseStep,
                  [&](std::int64_t from, std::int64_t to)
                  {
                      const bool facesTheAxis = 4 * from >= tubeSteps && 4 * to <= 3 * tubeSteps;
                      const SurfaceSight& sight = facesTheAxis ? sights.holeSight : sights.sight;
                      for (std::int64_t i = servesFrom; i <= servesTo; ++i)
                      {
                          if (StraysAlongTube(surface, sight, i, from, to))
                          {
                              return true;
                          }
                      }
                      return false;
                  });
    steps.pop_back(); // the last is the first again
    return steps;
}

// Joins two rings' tube steps, both starting at step 0, into a closed strip: each triangle takes
// the next step of the ring whose next step comes first (the first ring's on a tie), so that
// the strip is two triangles per step where the rings' steps are the same.
void AddStrip(MeshData& torus, std::int64_t tubeSteps, const std::vector<std::int64_t>& first, std::uint32_t firstBase,
              const std::vector<std::int64_t>& second, std::uint32_t secondBase)
{
    const auto stepAt = [tubeSteps](const std::vector<std::int64_t>& steps, std::size_t k)
    { return k < steps.size() ? steps[k] : tubeSteps; };
    const auto vertex = [](const std::vector<std::int64_t>& steps, std::uint32_t base, std::size_t k)
    { return base + static_cast<std::uint32_t>(k % steps.size()); };

    // Going round the ring and then round the tube turns inwards, so each triangle's corners
    // are listed tube step first to face outwards.
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < first.size() || b < second.size())
    {
        if (b == second.size() || (a < first.size() && stepAt(first, a + 1) <= stepAt(second, b + 1)))
        {
            AddTriangle(torus, vertex(first, firstBase, a), vertex(first, firstBase, a + 1),
                        vertex(second, secondBase, b));
            ++a;
        }
        else
        {
            AddTriangle(torus, vertex(second, secondBase, b), vertex(first, firstBase, a),
                        vertex(second, secondBase, b + 1));
            ++b;
        }
    }
}
} // namespace

bool MakeTorus(const TorusParameters& p, const BakedLight& light, MeshData& mesh, Failure& failure)
{
    if (!CheckTorusParameters(p, failure))
    {
        return false;
    }
    const TorusSurface surface(p, light);
    const SurfaceSight sight(p.refinement);
    Refinement holeSide = p.refinement;
    holeSide.outlinePixels *= p.holeSideOutlineScale;
    const SurfaceSight holeSight(holeSide);
    const std::int64_t coarseStep = std::int64_t{1} << p.refinement.halvings;

    const std::vector<std::int64_t> rings = KeptRings(surface, sight, coarseStep);
    std::vector<std::vector<std::int64_t>> tubeSteps;
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        const std::int64_t previous = i == 0 ? rings.back() - surface.RingSteps() : rings[i - 1];
        const std::int64_t next = i + 1 == rings.size() ? rings.front() + surface.RingSteps() : rings[i + 1];
        tubeSteps.push_back(KeptTubeSteps(surface, {sight, holeSight}, coarseStep, previous, rings[i], next));
    }

    // Each vertex sits outside the surface by half its facets' mean sagitta, so that the facets
    // cross the round surface instead of lying wholly inside it: an outline strays half as far,
    // now to either side.
    MeshData torus;
    std::vector<std::uint32_t> firstVertex;
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        firstVertex.push_back(static_cast<std::uint32_t>(torus.vertices.size()));
        const std::array<std::int64_t, 2> ringGaps{
            i == 0 ? rings[0] + surface.RingSteps() - rings.back() : rings[i] - rings[i - 1],
            (i + 1 == rings.size() ? rings[0] + surface.RingSteps() : rings[i + 1]) - rings[i]};
        const std::vector<std::int64_t>& steps = tubeSteps[i];
        for (std::size_t k = 0; k < steps.size(); ++k)
        {
            const std::array<std::int64_t, 2> tubeGaps{
                k == 0 ? steps[0] + surface.TubeSteps() - steps.back() : steps[k] - steps[k - 1],
                (k + 1 == steps.size() ? steps[0] + surface.TubeSteps() : steps[k + 1]) - steps[k]};
            const SurfaceSample sample = surface.At(rings[i], steps[k]);
            const double outwards = 0.5 * surface.MeanSagitta(steps[k], ringGaps, tubeGaps);
            torus.vertices.push_back(MakeMeshVertex(sample.position + outwards * sample.normal, sample.colour, 1.0));
        }
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        const std::size_t next = (i + 1) % rings.size();
        AddStrip(torus, surface.TubeSteps(), tubeSteps[i], firstVertex[i], tubeSteps[next], firstVertex[next]);
    }
    mesh = std::move(torus);
    return true;
}
} // namespace content
