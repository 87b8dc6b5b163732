/*
 * Draws a list of objects into one image while limiting the work. The pixel tests are first
 * counted without drawing, for one reduction after another, until a count fits the budget; the
 * scene is then drawn at that size and its pixels repeated up to the requested one. The result
 * carries the reduction and the counts, from which the note for the user is worded. Meshes are
 * only pointed to, so they must outlive the drawing.
 */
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
    // Taken from the requested size and kept the same for every candidate.
    const std::uint64_t budget = kPixelTestsPerPixel * std::uint64_t(width) * std::uint64_t(height);
    std::uint64_t fullSizePixelTests = 0;
    // Stays in force if no candidate fits; the scene is then drawn over budget.
    int reduction = kReductions.back();
    for (const int candidate : kReductions)
    {
        const std::uint64_t tests =
            CountSceneTests(objects, cameraPosition, Reduced(width, candidate), Reduced(height, candidate));
        fullSizePixelTests = candidate == 1 ? tests : fullSizePixelTests;
        if (tests <= budget)
        {
            reduction = candidate;
            break;
        }
    }
    Image drawn(Reduced(width, reduction), Reduced(height, reduction));
    drawn.Clear(background);
    for (const SceneObject& object : objects)
    {
        // Objects are drawn in list order, unsorted, so blended ones belong after what shows
        // through them.
        drawn.Draw(*object.mesh, object.position, cameraPosition, object.renderStates, object.shading, object.depthCue);
    }
    return DrawnScene{reduction == 1 ? std::move(drawn) : drawn.ScaledUp(reduction, width, height), reduction,
                      fullSizePixelTests, budget};
}

std::string ReductionNote(const DrawnScene& scene)
{
    if (scene.reduction == 1)
    {
        return std::string();
    }
    // The image is already scaled up, so the drawn size is worked out again with the same
    // rounding.
    return "drawn at " + std::to_string(Reduced(scene.image.Width(), scene.reduction)) + " x " +
           std::to_string(Reduced(scene.image.Height(), scene.reduction)) + " pixels and scaled up " +
           std::to_string(scene.reduction) + " times: at full size its triangles take " +
           Grouped(scene.fullSizePixelTests) + " pixel tests, more than the " + Grouped(scene.budget) + " allowed";
}
} // namespace preview
