#include "SceneDrawing.h"

#include <utility>

namespace preview
{
namespace
{
// The size of an image reduction times smaller, rounded up so that nothing is cut off.
int Reduced(int size, int reduction)
{
    // 600 at a reduction of 7 gives 606 / 7 = 86, and 86 x 7 = 602 covers all 600.
    return (size + reduction - 1) / reduction;
}

std::uint64_t CountSceneTests(const std::vector<SceneObject>& objects, content::Vector3d cameraPosition, int width,
                              int height)
{
    std::uint64_t tests = 0;
    for (const SceneObject& object : objects)
    {
        tests += CountPixelTests(*object.mesh, object.position, cameraPosition, object.renderStates, width, height);
    }
    return tests;
}

// The strides tried past the last reduction: 2^0 to 2^63. One beyond the scene's triangles keeps
// its first triangle alone, which an eighth of the image takes within the budget.
constexpr std::size_t kStrides = 64;

// The pixel tests of a scene past the budget at the full size: at each reduction but the first,
// and at the last, of every 2^k-th triangle of the scene.
struct ReducedTests
{
    std::array<std::uint64_t, kReductions.size()> atReduction{};
    std::array<std::uint64_t, kStrides> atStride{};
};

// One pass over the triangles, each clipped once. A triangle whose index in the scene has k
// trailing zero bits counts towards the strides 2^0 to 2^k, so that the strides take two
// additions per triangle on average.
ReducedTests CountReducedTests(const std::vector<SceneObject>& objects, content::Vector3d cameraPosition, int width,
                               int height)
{
    std::vector<ImageSize> sizes;
    for (std::size_t i = 1; i < kReductions.size(); ++i)
    {
        sizes.push_back({Reduced(width, kReductions[i]), Reduced(height, kReductions[i])});
    }
    ReducedTests counts;
    std::uint64_t first = 0;
    for (const SceneObject& object : objects)
    {
        CountPixelTestsAtSizes(*object.mesh, object.position, cameraPosition, object.renderStates, sizes,
                               [&](std::size_t triangle, const std::vector<std::uint64_t>& tests)
                               {
                                   for (std::size_t i = 0; i < tests.size(); ++i)
                                   {
                                       counts.atReduction[i + 1] += tests[i];
                                   }
                                   const std::uint64_t index = first + triangle;
                                   for (std::size_t k = 0; k < kStrides && index % (std::uint64_t(1) << k) == 0; ++k)
                                   {
                                       counts.atStride[k] += tests.back();
                                   }
                               });
        first += object.mesh->TriangleCount();
    }
    return counts;
}

// With commas between the thousands: 30,720,000.
std::string Grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so positions still to come do not shift: 30720000 becomes 30720,000,
    // then 30,720,000. Stopping at 3 avoids a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
    {
        digits.insert(at - 3, ",");
    }
    return digits;
}
} // namespace

DrawnScene DrawScene(const std::vector<SceneObject>& objects, content::Vector3d cameraPosition, int width, int height,
                     const std::array<double, 3>& background)
{
    DrawnScene scene{Image(0, 0)};
    scene.budget = kPixelTestsPerPixel * std::uint64_t(width) * std::uint64_t(height);
    scene.fullSizePixelTests = CountSceneTests(objects, cameraPosition, width, height);
    scene.reducedPixelTests = scene.fullSizePixelTests;
    if (scene.fullSizePixelTests > scene.budget)
    {
        const ReducedTests counts = CountReducedTests(objects, cameraPosition, width, height);
        std::size_t chosen = 1;
        while (chosen + 1 < kReductions.size() && counts.atReduction[chosen] > scene.budget)
        {
            ++chosen;
        }
        scene.reduction = kReductions[chosen];
        scene.reducedPixelTests = counts.atReduction[chosen];
        for (std::size_t k = 0; scene.reducedPixelTests > scene.budget && k < kStrides; ++k)
        {
            if (counts.atStride[k] <= scene.budget)
            {
                scene.stride = std::uint64_t(1) << k;
                break;
            }
        }
    }
    Image drawn(Reduced(width, scene.reduction), Reduced(height, scene.reduction));
    drawn.Clear(background);
    for (const SceneObject& object : objects)
    {
        const TriangleSample sample{scene.stride, scene.triangles};
        scene.drawnPixelTests += drawn.Draw(*object.mesh, object.position, cameraPosition, object.renderStates,
                                            object.shading, object.depthCue, sample);
        scene.triangles += object.mesh->TriangleCount();
    }
    scene.drawnTriangles = (scene.triangles + scene.stride - 1) / scene.stride;
    scene.image = scene.reduction == 1 ? std::move(drawn) : drawn.ScaledUp(scene.reduction, width, height);
    return scene;
}

std::string ReductionNote(const DrawnScene& scene)
{
    if (scene.reduction == 1)
    {
        return std::string();
    }
    const std::string reducedSize = std::to_string(Reduced(scene.image.Width(), scene.reduction)) + " x " +
                                    std::to_string(Reduced(scene.image.Height(), scene.reduction));
    const std::string drawnAt =
        "drawn at " + reducedSize + " pixels and scaled up " + std::to_string(scene.reduction) + " times";
    const std::string allowed = "more than the " + Grouped(scene.budget) + " allowed";
    if (scene.stride == 1)
    {
        return drawnAt + ": at full size its triangles take " + Grouped(scene.fullSizePixelTests) + " pixel tests, " +
               allowed;
    }
    return drawnAt + ", with 1 in " + Grouped(scene.stride) + " of its triangles (" + Grouped(scene.drawnTriangles) +
           " of " + Grouped(scene.triangles) + "): at full size they take " + Grouped(scene.fullSizePixelTests) +
           " pixel tests and at " + reducedSize + " still " + Grouped(scene.reducedPixelTests) + ", " + allowed;
}
} // namespace preview
