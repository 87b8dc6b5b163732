// The budget of a scene's drawing (SceneDrawing.h): fewer pixels exactly when the full size is
// past it, fewer triangles exactly when the last reduction is past it, and never more pixel tests
// than it allows.
#include "Rasteriser.h"
#include "SceneDrawing.h"

#include "graphics/EffectFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// A 16 x 16 image allows 64 x 256 = 16,384 pixel tests. A triangle over the whole image tests
// every pixel of it: 256 at the full size, 64 at 8 x 8, 16 at 4 x 4 and 4 at 2 x 2.
constexpr int kSide = 16;
constexpr std::uint64_t kBudget = 16384;
constexpr std::uint8_t kStates = DepthTesting | DepthWriting | FaceCulling;

// copies of one green triangle over the whole image, 5 in front of the camera.
MeshData Cover(std::uint32_t copies)
{
    MeshData mesh;
    mesh.vertices = {{-100.0f, -100.0f, 0.0f, 0, 255, 0, 255},
                     {100.0f, -100.0f, 0.0f, 0, 255, 0, 255},
                     {0.0f, 100.0f, 0.0f, 0, 255, 0, 255}};
    for (std::uint32_t copy = 0; copy < copies; ++copy)
    {
        mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
    }
    return mesh;
}

struct BudgetCase
{
    const char* name;
    std::vector<std::uint32_t> copiesPerObject;
    int reduction;
    std::uint64_t stride;
    std::uint64_t drawnTriangles;
};

void PrintTo(const BudgetCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class SceneBudget : public ::testing::TestWithParam<BudgetCase>
{
};

TEST_P(SceneBudget, DrawsFewerPixelsOrTrianglesExactlyPastIt)
{
    std::vector<MeshData> meshes;
    for (const std::uint32_t copies : GetParam().copiesPerObject)
    {
        meshes.push_back(Cover(copies));
    }
    std::vector<preview::SceneObject> objects;
    for (const MeshData& mesh : meshes)
    {
        objects.push_back({&mesh, {0.0, 0.0, 0.0}, kStates, preview::Image::Shading::None});
    }

    const preview::DrawnScene scene = preview::DrawScene(objects, {0.0, 0.0, 5.0}, kSide, kSide, {0.0, 0.0, 0.0});

    EXPECT_EQ(scene.budget, kBudget);
    EXPECT_EQ(scene.reduction, GetParam().reduction);
    EXPECT_EQ(scene.stride, GetParam().stride);
    EXPECT_EQ(scene.drawnTriangles, GetParam().drawnTriangles);
    EXPECT_EQ(scene.reduction > 1, scene.fullSizePixelTests > scene.budget);
    EXPECT_EQ(scene.stride > 1, scene.reducedPixelTests > scene.budget);
    EXPECT_LE(scene.drawnPixelTests, scene.budget);
    // Every triangle over the whole image at the size drawn tests each of its pixels.
    const int drawnSide = kSide / scene.reduction;
    EXPECT_EQ(scene.drawnPixelTests, scene.drawnTriangles * std::uint64_t(drawnSide * drawnSide));
    EXPECT_EQ(preview::ReductionNote(scene).empty(), scene.reduction == 1);
    // However simplified, the picture is the triangle's: green all over.
    ASSERT_EQ(scene.image.Width(), kSide);
    ASSERT_EQ(scene.image.Height(), kSide);
    std::vector<std::uint8_t> green;
    for (int pixel = 0; pixel < kSide * kSide; ++pixel)
    {
        green.insert(green.end(), {0, 255, 0});
    }
    EXPECT_TRUE(scene.image.Rgb() == green);
}

// The copies that reach the budget at each size: 64 at the full size, 256 at 8 x 8, 1,024 at
// 4 x 4, 4,096 at 2 x 2. Past that, every 2nd triangle of 4,097 (2,049, 8,196 tests) fits, and
// of 8,192 (4,096, 16,384 tests); of 16,385 every 4th (4,097, 16,388 tests) does not, every 8th
// (2,049) does.
INSTANTIATE_TEST_SUITE_P(Preview, SceneBudget,
                         ::testing::Values(BudgetCase{"AtTheBudget", {64}, 1, 1, 64},
                                           BudgetCase{"OneTriangleOver", {65}, 2, 1, 65},
                                           BudgetCase{"OverTogetherNotAlone", {40, 40}, 2, 1, 80},
                                           BudgetCase{"AtTheBudgetAtHalfTheSize", {256}, 2, 1, 256},
                                           BudgetCase{"OverAtHalfTheSize", {257}, 4, 1, 257},
                                           BudgetCase{"OverAtAQuarter", {1025}, 8, 1, 1025},
                                           BudgetCase{"AtTheBudgetAtAnEighth", {4096}, 8, 1, 4096},
                                           BudgetCase{"OneTriangleOverAtAnEighth", {4097}, 8, 2, 2049},
                                           BudgetCase{"FourTimesOverAtAnEighth", {16385}, 8, 8, 2049},
                                           BudgetCase{"EverySecondAtTheBudget", {8192}, 8, 2, 4096},
                                           // Counted through the objects in turn, every 2nd of 8,192: counted in each
                                           // object, every 2nd of each would be 4,097.
                                           BudgetCase{"OverAtAnEighthTogether", {4097, 4095}, 8, 2, 4096}),
                         [](const ::testing::TestParamInfo<BudgetCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(PreviewScene, NotesTheTrianglesLeftOut)
{
    const MeshData mesh = Cover(4097);

    const preview::DrawnScene scene =
        preview::DrawScene({{&mesh, {0.0, 0.0, 0.0}, kStates, preview::Image::Shading::None}}, {0.0, 0.0, 5.0}, kSide,
                           kSide, {0.0, 0.0, 0.0});

    EXPECT_EQ(preview::ReductionNote(scene),
              "drawn at 2 x 2 pixels and scaled up 8 times, with 1 in 2 of its triangles (2,049 of 4,097): at full "
              "size they take 1,048,832 pixel tests and at 2 x 2 still 16,388, more than the 16,384 allowed");
}

// Four triangles side by side across a 4 x 1 image, red, green, blue and white from the left.
MeshData FourInARow()
{
    MeshData mesh;
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
    // At 5 in front of the camera the view is 2 x 5 x 1.33 tan 30 degrees = 7.68 wide: a column of
    // 4 is 1.92 across, each triangle its column and more up and down.
    for (std::uint32_t column = 0; column < 4; ++column)
    {
        const float left = -3.84f + 1.92f * float(column);
        const std::array<std::uint8_t, 3>& c = colours[column];
        mesh.vertices.push_back({left, -10.0f, 0.0f, c[0], c[1], c[2], 255});
        mesh.vertices.push_back({left + 1.92f, -10.0f, 0.0f, c[0], c[1], c[2], 255});
        mesh.vertices.push_back({left + 0.96f, 10.0f, 0.0f, c[0], c[1], c[2], 255});
        mesh.indices.insert(mesh.indices.end(), {3 * column, 3 * column + 1, 3 * column + 2});
    }
    return mesh;
}

TEST(PreviewImage, DrawsOnlyTheSampledTriangles)
{
    preview::Image all(4, 1);
    preview::Image everySecond(4, 1);
    preview::Image everySecondAfterOne(4, 1);

    all.Draw(FourInARow(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, kStates);
    everySecond.Draw(FourInARow(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, kStates, preview::Image::Shading::None, {},
                     {2, 0});
    everySecondAfterOne.Draw(FourInARow(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, kStates, preview::Image::Shading::None, {},
                             {2, 1});

    EXPECT_EQ(all.Rgb(), (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(everySecond.Rgb(), (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));
    // One triangle of the scene before the mesh: its second and fourth are the scene's 2nd and 4th.
    EXPECT_EQ(everySecondAfterOne.Rgb(), (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255}));
}

TEST(PreviewScene, CountsAtSeveralSizesAsAtEachAlone)
{
    // Triangles through the near plane, far beyond the image, culled, and over it.
    MeshData mesh;
    mesh.vertices = {{-1.0f, -1.0f, 0.0f, 255, 0, 0, 255}, {1.0f, -1.0f, 0.0f, 255, 0, 0, 255},
                     {0.0f, -1.0f, 20.0f, 255, 0, 0, 255}, {-3e4f, -2.0f, 1.0f, 0, 0, 255, 255},
                     {3e4f, -2.0f, 1.0f, 0, 0, 255, 255},  {0.0f, 5e6f, 1.0f, 0, 0, 255, 255},
                     {0.3f, 0.1f, 2.0f, 0, 255, 0, 255},   {0.9f, 0.4f, 2.0f, 0, 255, 0, 255}};
    mesh.indices = {0, 1, 2, 3, 4, 5, 5, 4, 3, 6, 7, 5, 0, 6, 7};
    const std::vector<preview::ImageSize> sizes = {{64, 48}, {32, 24}, {7, 5}, {1, 1}};
    std::vector<std::uint64_t> totals(sizes.size());
    std::vector<std::size_t> triangles;

    preview::CountPixelTestsAtSizes(mesh, {0.1, 0.0, 0.0}, {0.0, 0.0, 5.0}, kStates, sizes,
                                    [&](std::size_t triangle, const std::vector<std::uint64_t>& tests)
                                    {
                                        triangles.push_back(triangle);
                                        for (std::size_t i = 0; i < tests.size(); ++i)
                                        {
                                            totals[i] += tests[i];
                                        }
                                    });

    EXPECT_EQ(triangles, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        EXPECT_EQ(totals[i], preview::CountPixelTests(mesh, {0.1, 0.0, 0.0}, {0.0, 0.0, 5.0}, kStates, sizes[i].width,
                                                      sizes[i].height))
            << sizes[i].width << " x " << sizes[i].height;
    }
    EXPECT_GT(totals[0], totals[1]);
}
} // namespace
