#include "ImageFile.h"
#include "Rasteriser.h"
#include "SceneDrawing.h"

#include "graphics/EffectFile.h"
#include "shared/BrokenMeshFiles.h"

#include "NonFileEntries.h"
#include "ToolTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace
{
struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first
};

Decoded Decode(const std::vector<std::uint8_t>& bytes)
{
    Decoded image;
    int channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width, &image.height, &channels, 3);
    if (pixels != nullptr)
    {
        image.rgb.assign(pixels, pixels + 3 * image.width * image.height);
        stbi_image_free(pixels);
    }
    return image;
}

using tool_tests::ReadBytes;

// A red triangle in front of the camera, counter-clockwise seen from it, over the left half.
MeshData RedTriangle()
{
    MeshData mesh;
    mesh.vertices = {
        {-3.0f, -2.0f, 0.0f, 255, 0, 0, 255}, {0.0f, -2.0f, 0.0f, 255, 0, 0, 255}, {-3.0f, 2.0f, 0.0f, 255, 0, 0, 255}};
    mesh.indices = {0, 1, 2};
    return mesh;
}

TEST(PreviewImage, PngDecodesToTheDrawnPixels)
{
    preview::Image image(64, 48);
    image.Draw(RedTriangle(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting | DepthWriting | FaceCulling);

    const std::vector<std::uint8_t> png = preview::EncodeImage(image, preview::ImageFormat::Png);
    const Decoded decoded = Decode(png);

    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(decoded.width, 64);
    EXPECT_EQ(decoded.height, 48);
    EXPECT_EQ(decoded.rgb, image.Rgb());
    const std::size_t leftMiddle = 3 * (24 * 64 + 16);
    const std::size_t rightMiddle = 3 * (24 * 64 + 48);
    EXPECT_EQ((std::vector<int>{decoded.rgb[leftMiddle], decoded.rgb[leftMiddle + 1], decoded.rgb[leftMiddle + 2]}),
              (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{decoded.rgb[rightMiddle], decoded.rgb[rightMiddle + 1], decoded.rgb[rightMiddle + 2]}),
              (std::vector<int>{0, 0, 0}));
}

TEST(PreviewImage, PpmHoldsTheSamePixels)
{
    preview::Image image(4, 3);
    image.Clear({1.0, 0.5, 0.0});

    const std::vector<std::uint8_t> ppm = preview::EncodeImage(image, preview::ImageFormat::Ppm);

    const std::string header = "P6\n4 3\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 36);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + std::ptrdiff_t(header.size())), header);
    EXPECT_EQ(std::vector<std::uint8_t>(ppm.begin() + std::ptrdiff_t(header.size()), ppm.end()), image.Rgb());
    EXPECT_EQ(Decode(ppm).rgb, image.Rgb());
}

TEST(PreviewImage, ShadingDarkensByTheTurn)
{
    // The light comes from the upper left in front of the camera: a triangle facing the camera is
    // lit partly, the same triangle turned round (drawn without culling) by the ambient part only.
    MeshData turnedRound = RedTriangle();
    turnedRound.indices = {0, 2, 1};
    preview::Image plain(64, 48);
    preview::Image lit(64, 48);
    preview::Image litFromBehind(64, 48);

    plain.Draw(RedTriangle(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting);
    lit.Draw(RedTriangle(), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting, preview::Image::Shading::Lit);
    litFromBehind.Draw(turnedRound, {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting, preview::Image::Shading::Lit);

    const std::size_t leftMiddle = 3 * (24 * 64 + 16);
    EXPECT_EQ(plain.Rgb()[leftMiddle], 255);
    EXPECT_EQ(lit.Rgb()[leftMiddle], 172); // 255 x (0.35 + 0.65 x 0.4963): the light direction z over its length
    EXPECT_EQ(litFromBehind.Rgb()[leftMiddle], 89); // 0.35, the ambient part
}

TEST(PreviewImage, DepthCueDarkensByTheDistanceAtEachPixel)
{
    // A white floor 3 units below the camera, reaching from 0.5 to 95 units in front of it: each
    // row of pixels sees it at its own distance, 3 / tan of the row's angle below the middle, so
    // the darkening comes from the distance at the pixel, not from the corners'.
    MeshData floor;
    floor.vertices = {{-200.0f, -3.0f, -0.5f, 255, 255, 255, 255},
                      {200.0f, -3.0f, -0.5f, 255, 255, 255, 255},
                      {0.0f, -3.0f, -95.0f, 255, 255, 255, 255}};
    floor.indices = {0, 1, 2};
    // data/shaders/mesheffect.frag: full brightness up to 5 units, 0.6 at 40 and beyond.
    const preview::DepthCue meshEffect{5.0, 40.0, 0.6};
    preview::Image cued(64, 48);
    preview::Image plain(64, 48);

    cued.Draw(floor, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, DepthTesting, preview::Image::Shading::None, meshEffect);
    plain.Draw(floor, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, DepthTesting);

    // Row (from the bottom) and the grey expected in the middle column: 255 x (1 - 0.4 x (d - 5) / 35)
    // at the distance d = 3 x 1.732 / (1 - (row + 0.5) / 24).
    const std::vector<std::pair<int, int>> rows = {{0, 254}, {10, 243}, {16, 221}, {19, 189}, {21, 153}, {22, 153}};
    for (const auto& [row, grey] : rows)
    {
        const std::size_t pixel = 3 * (std::size_t(47 - row) * 64 + 32);
        EXPECT_EQ(cued.Rgb()[pixel], grey) << "row " << row;
        EXPECT_EQ(plain.Rgb()[pixel], 255) << "row " << row;
    }
}

// The program's projection, from its parameters: 60 degrees vertically, width over height 1.33,
// depths from 0.1 to 100.
const double kYScale = 1.0 / std::tan(std::acos(-1.0) / 6.0);
const double kXScale = kYScale / 1.33;
constexpr double kNear = 0.1;
constexpr double kFar = 100.0;

// The depth that OpenGL stores for a point w in front of the camera.
double DepthAt(double w)
{
    return 0.5 * ((kFar + kNear) / (kFar - kNear) - 2.0 * kFar * kNear / ((kFar - kNear) * w)) + 0.5;
}

// The view-space corner, w in front of the camera, that lands on window coordinates (x, y) (y up)
// of a width x height image.
preview::ViewCorner CornerAt(double x, double y, double w, int width, int height)
{
    return {{(2.0 * x / width - 1.0) * w / kXScale, (2.0 * y / height - 1.0) * w / kYScale, -w}, {1.0, 0.0, 0.0, 1.0}};
}

class RecordingSink final : public preview::FragmentSink
{
public:
    void Take(const preview::Fragment& fragment) override { fragments.push_back(fragment); }

    std::vector<preview::Fragment> fragments;
};

struct CoverageCase
{
    const char* name;
    std::array<std::array<double, 2>, 3> window; // corners in window coordinates, y up
    double areaInside;                           // of the triangle cut to the 64 x 48 image, worked out apart
};

void PrintTo(const CoverageCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class RasterisedTriangle : public ::testing::TestWithParam<CoverageCase>
{
};

TEST_P(RasterisedTriangle, CoversItsAreaInsideTheImage)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    constexpr double kW = 2.0;
    std::array<preview::ViewCorner, 3> corners;
    for (std::size_t i = 0; i < 3; ++i)
    {
        corners[i] = CornerAt(GetParam().window[i][0], GetParam().window[i][1], kW, kWidth, kHeight);
    }
    RecordingSink sink;

    const std::uint64_t tests = preview::RasteriseTriangle(corners, kWidth, kHeight, true, &sink);

    // A pixel centre is in or out by where its edges cross; the count is the area give or take
    // the pixels along the edges inside the image.
    EXPECT_NEAR(double(sink.fragments.size()), GetParam().areaInside, 0.02 * GetParam().areaInside);
    EXPECT_LE(sink.fragments.size(), tests);
    for (const preview::Fragment& fragment : sink.fragments)
    {
        ASSERT_TRUE(fragment.x >= 0 && fragment.x < kWidth && fragment.y >= 0 && fragment.y < kHeight)
            << fragment.x << ", " << fragment.y;
        ASSERT_NEAR(fragment.depth, DepthAt(kW), 1e-9);
        ASSERT_NEAR(fragment.rgba[0], 1.0, 1e-9);
    }
}

// Between the base 4 rows up and the top of the image, the sides of a triangle with its apex
// far above close in by 48 x 44 / (Y - 4) columns in all: the area is 48/(Y-4) (44 Y - 1144).
INSTANTIATE_TEST_SUITE_P(
    PreviewImage, RasterisedTriangle,
    ::testing::Values(CoverageCase{"ApexAbove", {{{8.0, 4.0}, {56.0, 4.0}, {32.0, 1e3}}}, 2065.3},
                      CoverageCase{"ApexAt1e7", {{{8.0, 4.0}, {56.0, 4.0}, {32.0, 1e7}}}, 2112.0},
                      CoverageCase{"ApexAt1e8", {{{8.0, 4.0}, {56.0, 4.0}, {32.0, 1e8}}}, 2112.0},
                      CoverageCase{"ApexAt1e10", {{{8.0, 4.0}, {56.0, 4.0}, {32.0, 1e10}}}, 2112.0},
                      CoverageCase{"ApexFarBelowLeft", {{{-1e12, -1e12}, {60.0, 10.0}, {10.0, 40.0}}}, 1550.0},
                      CoverageCase{"PartlyLeftOfTheImage", {{{-40.0, 4.0}, {30.0, 4.0}, {-40.0, 40.0}}}, 231.4},
                      CoverageCase{"OverTheWholeImage", {{{-1e4, -1e4}, {1e5, -1e4}, {-1e4, 1e5}}}, 3072.0}),
    [](const ::testing::TestParamInfo<CoverageCase>& testInfo) { return std::string(testInfo.param.name); });

// A mesh of one triangle: its corners, counter-clockwise seen from the camera, in one colour.
MeshData Triangle(const std::array<std::array<float, 3>, 3>& corners, std::uint8_t red, std::uint8_t blue)
{
    MeshData mesh;
    for (const std::array<float, 3>& corner : corners)
    {
        mesh.vertices.push_back({corner[0], corner[1], corner[2], red, 0, blue, 255});
    }
    mesh.indices = {0, 1, 2};
    return mesh;
}

struct HiddenCase
{
    const char* name;
    std::array<std::array<float, 3>, 3> corners;
};

void PrintTo(const HiddenCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class TriangleDrawsNothing : public ::testing::TestWithParam<HiddenCase>
{
};

TEST_P(TriangleDrawsNothing, OverWhatIsThere)
{
    // A blue triangle over the whole image 5 in front of the camera, then a red one in front of
    // it that cannot be drawn.
    const MeshData blue = Triangle({{{-100.0f, -100.0f, 0.0f}, {100.0f, -100.0f, 0.0f}, {0.0f, 100.0f, 0.0f}}}, 0, 255);
    preview::Image image(64, 48);
    image.Draw(blue, {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting | DepthWriting | FaceCulling);
    const std::vector<std::uint8_t> before = image.Rgb();

    image.Draw(Triangle(GetParam().corners, 255, 0), {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting | DepthWriting);

    EXPECT_TRUE(image.Rgb() == before);
    for (int y = 0; y < 48; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            ASSERT_NEAR(image.DepthAt(x, y), DepthAt(5.0), 1e-9) << x << ", " << y;
        }
    }
}

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    PreviewImage, TriangleDrawsNothing,
    ::testing::Values(
        HiddenCase{"DepthNotANumber", {{{-3.0f, -2.0f, 1.0f}, {3.0f, -2.0f, kNotANumber}, {0.0f, 2.0f, 1.0f}}}},
        HiddenCase{"XNotANumber", {{{-3.0f, -2.0f, 1.0f}, {kNotANumber, -2.0f, 1.0f}, {0.0f, 2.0f, 1.0f}}}},
        HiddenCase{"DepthInfinite", {{{-3.0f, -2.0f, 1.0f}, {3.0f, -2.0f, 1.0f}, {0.0f, 2.0f, -kInfinity}}}},
        HiddenCase{"XMinusInfinite", {{{-kInfinity, -2.0f, 1.0f}, {3.0f, -2.0f, 1.0f}, {0.0f, 2.0f, 1.0f}}}},
        HiddenCase{"YInfinite", {{{-3.0f, -2.0f, 1.0f}, {3.0f, -2.0f, 1.0f}, {0.0f, kInfinity, 1.0f}}}},
        HiddenCase{"BehindTheCamera", {{{-3.0f, -2.0f, 6.0f}, {3.0f, -2.0f, 6.0f}, {0.0f, 2.0f, 6.0f}}}},
        HiddenCase{"BeyondTheFarPlane",
                   {{{-300.0f, -200.0f, -100.0f}, {300.0f, -200.0f, -100.0f}, {0.0f, 200.0f, -100.0f}}}},
        HiddenCase{"LargestFloatsAround",
                   {{{-3.4e38f, -3.4e38f, 1.0f}, {3.4e38f, -3.4e38f, 1.0f}, {0.0f, 3.4e38f, 3.4e38f}}}}),
    [](const ::testing::TestParamInfo<HiddenCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(PreviewImage, DrawsThroughTheNearPlane)
{
    // From its far corner in front of the camera to corners behind it: the part in front is
    // drawn, from the near plane on, and no depth is less than the near plane's.
    const MeshData mesh = Triangle({{{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 20.0f}}}, 255, 0);
    preview::Image image(64, 48);

    image.Draw(mesh, {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, DepthTesting | DepthWriting);

    int drawn = 0;
    for (int y = 0; y < 48; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const double depth = image.DepthAt(x, y);
            ASSERT_TRUE(depth >= DepthAt(kNear) - 1e-12 && depth <= 1.0) << depth;
            drawn += depth < 1.0 ? 1 : 0;
        }
    }
    // It lies 1 below the eye: from the bottom row, where it is 1.73 away (63 % of the width),
    // up to its far edge 5 away, 15.7 rows up (26 % of the width): some 447 pixels.
    EXPECT_NEAR(drawn, 447, 15);
    EXPECT_EQ(image.Rgb()[3 * (47 * 64 + 32)], 255);
    EXPECT_EQ(image.Rgb()[3 * (47 * 64 + 2)], 0);
}

TEST(PreviewScene, DrawsTooManyLargeTrianglesAtFewerPixels)
{
    // 100 triangles, each over the whole 64 x 48 image, take 100 x 3072 pixel tests: more than
    // 64 per pixel (196,608), and a quarter of that at half the size.
    const MeshData cover =
        Triangle({{{-100.0f, -100.0f, 0.0f}, {100.0f, -100.0f, 0.0f}, {0.0f, 100.0f, 0.0f}}}, 0, 255);
    MeshData mesh = cover;
    for (int copy = 1; copy < 100; ++copy)
    {
        mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
    }
    const std::uint8_t states = DepthTesting | DepthWriting | FaceCulling;

    const preview::DrawnScene few = preview::DrawScene(
        {{&cover, {0.0, 0.0, 0.0}, states, preview::Image::Shading::None}}, {0.0, 0.0, 5.0}, 64, 48, {0.0, 0.0, 0.0});
    const preview::DrawnScene many = preview::DrawScene(
        {{&mesh, {0.0, 0.0, 0.0}, states, preview::Image::Shading::None}}, {0.0, 0.0, 5.0}, 64, 48, {0.0, 0.0, 0.0});

    EXPECT_EQ(few.reduction, 1);
    EXPECT_EQ(preview::ReductionNote(few), "");
    EXPECT_EQ(many.reduction, 2);
    EXPECT_EQ(many.fullSizePixelTests, 307200u);
    EXPECT_EQ(preview::ReductionNote(many), "drawn at 32 x 24 pixels and scaled up 2 times: at full size its "
                                            "triangles take 307,200 pixel tests, more than the 196,608 allowed");
    ASSERT_EQ(many.image.Width(), 64);
    ASSERT_EQ(many.image.Height(), 48);
    EXPECT_TRUE(many.image.Rgb() == few.image.Rgb());
}

TEST(PreviewScene, ScalesUpEachPixel)
{
    // A 3 x 2 image, blue with its lower left pixel red, scaled up 4 times and cut to 10 x 7.
    MeshData lowerLeft;
    for (const std::array<float, 2>& corner :
         std::vector<std::array<float, 2>>{{-100.0f, -100.0f}, {-1.5f, -100.0f}, {-1.5f, -0.5f}, {-100.0f, -0.5f}})
    {
        lowerLeft.vertices.push_back({corner[0], corner[1], 0.0f, 255, 0, 0, 255});
    }
    lowerLeft.indices = {0, 1, 2, 0, 2, 3};
    preview::Image small(3, 2);
    small.Clear({0.0, 0.0, 1.0});
    small.Draw(lowerLeft, {0.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, 0);
    ASSERT_EQ(small.Rgb(),
              (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255}));

    const preview::Image large = small.ScaledUp(4, 10, 7);

    ASSERT_EQ(large.Width(), 10);
    ASSERT_EQ(large.Height(), 7);
    const std::vector<std::uint8_t> rgb = large.Rgb();
    for (int row = 0; row < 7; ++row)
    {
        for (int column = 0; column < 10; ++column)
        {
            const bool red = column < 4 && row >= 3; // rows top first: the lower 4 of 7
            EXPECT_EQ(rgb[3 * std::size_t(row * 10 + column)], red ? 255 : 0) << column << ", " << row;
        }
    }
}

TEST(PreviewImage, FormatFollowsTheExtension)
{
    preview::ImageFormat format = preview::ImageFormat::Ppm;
    EXPECT_TRUE(preview::ImageFormatOfName("a/b.PNG", format));
    EXPECT_EQ(format, preview::ImageFormat::Png);
    EXPECT_TRUE(preview::ImageFormatOfName("b.ppm", format));
    EXPECT_EQ(format, preview::ImageFormat::Ppm);
    EXPECT_FALSE(preview::ImageFormatOfName("b.jpg", format));
    EXPECT_FALSE(preview::ImageFormatOfName("png", format));
}

using tool_tests::RunResult;

// Runs krv_preview and, unless 0, limits its files to fileSizeBytes (RLIMIT_FSIZE).
RunResult RunPreview(const std::vector<std::string>& arguments, std::uint64_t fileSizeBytes = 0)
{
    tool_tests::ProgramRun run;
    run.fileSizeBytes = fileSizeBytes;
    return tool_tests::RunProgram(KRV_PREVIEW_PROGRAM, arguments, run);
}

class PreviewProgram : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return temporary.Path(name); }
    std::vector<std::string> Names() const { return temporary.Names(); }

    tool_tests::TemporaryFolder temporary;
    const std::filesystem::path directory{temporary.Path()};
};

TEST_F(PreviewProgram, WritesAPngOfTheContent)
{
    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("preview.png")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Decoded image = Decode(ReadBytes(Path("preview.png")));
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);
    // The sky above is black; the floor covers the bottom.
    EXPECT_EQ((std::vector<int>{image.rgb[0], image.rgb[1], image.rgb[2]}), (std::vector<int>{0, 0, 0}));
    const std::size_t floor = 3 * (580 * 800 + 400);
    EXPECT_GT(image.rgb[floor] + image.rgb[floor + 1] + image.rgb[floor + 2], 60);
}

TEST_F(PreviewProgram, WritesPpmAndRefusesOtherNames)
{
    const RunResult ppm = RunPreview({KRV_CONTENT_FOLDER, Path("preview.ppm"), "3", "0", "6"});
    const RunResult jpg = RunPreview({KRV_CONTENT_FOLDER, Path("preview.jpg")});

    ASSERT_EQ(ppm.exitCode, 0) << ppm.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("preview.ppm"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "P6\n800 600\n255\n");
    EXPECT_EQ(Decode(bytes).width, 800);
    EXPECT_EQ(jpg.exitCode, 2);
    EXPECT_EQ(jpg.err, "krv_preview: cannot tell the image format of \"" + Path("preview.jpg") +
                           "\" from its name: name it .png or .ppm\nTry 'krv_preview --help'.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("preview.jpg")));
}

class NonFileImage : public PreviewProgram, public ::testing::WithParamInterface<non_file_entries::NonFileCase>
{
};

// The output is refused before the content is read: also when the content folder is missing.
TEST_P(NonFileImage, IsRefusedAndLeftAsItIs)
{
    const non_file_entries::NonFileCase& c = GetParam();
    std::string why;
    if (!non_file_entries::PlaceEntry(c, Path("entry"), Path("out.png"), why))
    {
        GTEST_SKIP() << why;
    }
    const non_file_entries::EntryState outputBefore = non_file_entries::StateOf(Path("out.png"));
    const non_file_entries::EntryState entryBefore = non_file_entries::StateOf(Path("entry"));
    const std::string what = c.throughLink ? "it leads to \"" + Path("entry") + "\", which is " : std::string("it is ");
    const std::string refusal =
        "krv_preview: cannot write \"" + Path("out.png") + "\": " + what + c.kind + ", not a file\n";

    const std::vector<std::string> namesAfter =
        c.throughLink ? std::vector<std::string>{"entry", "out.png"} : std::vector<std::string>{"out.png"};

    for (const std::string& content : {std::string(KRV_CONTENT_FOLDER), Path("missing")})
    {
        const RunResult result = RunPreview({content, Path("out.png")});

        EXPECT_EQ(result.exitCode, 3) << content;
        EXPECT_EQ(result.err, refusal) << content;
        EXPECT_TRUE(non_file_entries::StateOf(Path("out.png")) == outputBefore) << content;
        EXPECT_TRUE(non_file_entries::StateOf(Path("entry")) == entryBefore) << content;
        EXPECT_EQ(Names(), namesAfter) << content;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFileImage, ::testing::ValuesIn(non_file_entries::kNonFiles),
                         [](const ::testing::TestParamInfo<non_file_entries::NonFileCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST_F(PreviewProgram, ReplacesTheImageAndKeepsAFileNamedPartial)
{
    tool_tests::WriteTextFile(Path("out.png"), "the old image");
    tool_tests::WriteTextFile(Path("out.png.partial"), "a file of the user's own");

    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("out.png")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Decode(ReadBytes(Path("out.png"))).width, 800);
    const std::vector<std::uint8_t> user = ReadBytes(Path("out.png.partial"));
    EXPECT_EQ(std::string(user.begin(), user.end()), "a file of the user's own");
    EXPECT_EQ(Names(), (std::vector<std::string>{"out.png", "out.png.partial"}));
}

// A file size limit stands in for a full disk: the 800 x 600 PPM image (1,440,015 bytes) does
// not fit in 4,096 bytes.
TEST_F(PreviewProgram, FailedWriteLeavesTheOldImage)
{
    tool_tests::WriteTextFile(Path("out.ppm"), "the old image");

    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("out.ppm")}, 4096);

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, "krv_preview: cannot write \"" + Path("out.ppm") + "\": File too large\n");
    const std::vector<std::uint8_t> old = ReadBytes(Path("out.ppm"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "the old image");
    EXPECT_EQ(Names(), (std::vector<std::string>{"out.ppm"}));
}

class PreviewBrokenMesh : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
protected:
    tool_tests::TemporaryFolder temporary;
};

// The torus broken, the rest of the content as shipped: the preview says what the program's
// report box says for the same folder.
TEST_P(PreviewBrokenMesh, SaysWhatTheProgramReports)
{
    std::filesystem::create_directories(temporary.Path(broken_mesh_files::kFolder));
    std::filesystem::copy_file(std::filesystem::path(KRV_CONTENT_FOLDER) / "mesheffect.effect",
                               temporary.Path(broken_mesh_files::kFolder) + "/mesheffect.effect");
    tool_tests::WriteBytes(temporary.Path(broken_mesh_files::kPath), GetParam().bytes);
    tool_tests::ProgramRun inTheFolder;
    inTheFolder.workingDirectory = temporary.Path();

    const RunResult result =
        tool_tests::RunProgram(KRV_PREVIEW_PROGRAM, {broken_mesh_files::kFolder, temporary.Path("p.png")}, inTheFolder);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, std::string("krv_preview: ") + GetParam().sentence + "\n");
    EXPECT_FALSE(std::filesystem::exists(temporary.Path("p.png")));
}

INSTANTIATE_TEST_SUITE_P(SharedTable, PreviewBrokenMesh, ::testing::ValuesIn(broken_mesh_files::Files()),
                         [](const ::testing::TestParamInfo<broken_mesh_files::BrokenMeshFile>& testInfo)
                         { return std::string(testInfo.param.name); });

// The glass case's effect file cut before its render-state byte, the rest as shipped: the
// preview says the program's report for it, with the path quoted as the tools name files.
TEST_F(PreviewProgram, SaysWhatTheProgramReportsForABrokenEffectFile)
{
    const std::filesystem::path content = directory / "content";
    std::filesystem::create_directories(content);
    for (const char* name : {"torus.mesh", "floor.mesh", "transparentObject.mesh", "mesheffect.effect"})
    {
        std::filesystem::copy_file(std::filesystem::path(KRV_CONTENT_FOLDER) / name, content / name);
    }
    tool_tests::WriteTextFile(
        (content / "transparentEffect.effect").string(),
        std::string("data/shaders/transparentEffect.frag\0data/shaders/transparentEffect.vert\0", 72));

    const RunResult result = RunPreview({content.string(), Path("p.png")});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "krv_preview: The effect file \"" + (content / "transparentEffect.effect").string() +
                              "\" is malformed: the render-state byte is missing: the file ends at byte 72, right "
                              "after the vertex shader's path\n");
    EXPECT_FALSE(std::filesystem::exists(Path("p.png")));
}

// A coordinate beyond a float's range would be infinite where the program holds it.
TEST_F(PreviewProgram, RefusesACameraCoordinateThatAFloatDoesNotHold)
{
    for (const std::string coordinate : {"2x", "nan", "1e39", "-3.5e38"})
    {
        const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("p.png"), "1", coordinate, "3"});

        EXPECT_EQ(result.exitCode, 2) << coordinate;
        EXPECT_EQ(result.err, "krv_preview: invalid camera coordinate '" + coordinate +
                                  "': expected a number that a float holds (at most 3.40282347e+38 either way)\n"
                                  "Try 'krv_preview --help'.\n");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{});
}
// The tools' one option parser: --torus=X,Y,Z as --torus X,Y,Z, negative coordinates as operands,
// and a misused option named.
TEST_F(PreviewProgram, TakesItsOptionsAsTheOtherToolsDo)
{
    const RunResult apart = RunPreview({"--torus", "-1,0,0", KRV_CONTENT_FOLDER, Path("apart.ppm"), "-1", "0", "10"});
    const RunResult joined = RunPreview({KRV_CONTENT_FOLDER, "--torus=-1,0,0", Path("joined.ppm"), "-1", "0", "10"});
    const RunResult twice = RunPreview({"--torus", "1,0,0", "--torus=2,0,0", KRV_CONTENT_FOLDER, Path("twice.ppm")});
    const RunResult unknown = RunPreview({"--camera", "1,2,3", KRV_CONTENT_FOLDER, Path("unknown.ppm")});

    ASSERT_EQ(apart.exitCode, 0) << apart.err;
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(ReadBytes(Path("apart.ppm")), ReadBytes(Path("joined.ppm")));
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.err, "krv_preview: option '--torus' is given more than once\nTry 'krv_preview --help'.\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "krv_preview: unknown option '--camera'\nTry 'krv_preview --help'.\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"apart.ppm", "joined.ppm"}));
}

TEST_F(PreviewProgram, SeesNothingFromFarAway)
{
    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("far.ppm"), "1e10", "0", "0"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Decoded image = Decode(ReadBytes(Path("far.ppm")));
    ASSERT_EQ(image.width, 800);
    EXPECT_TRUE(image.rgb == std::vector<std::uint8_t>(800 * 600 * 3, 0));
}

TEST_F(PreviewProgram, NotesADrawingAtFewerPixels)
{
    // The torus replaced by a thousand copies of a triangle over the whole view: 12 kB that
    // would take 480 million pixel tests at the full size.
    std::filesystem::copy(KRV_CONTENT_FOLDER, Path("data"), std::filesystem::copy_options::recursive);
    MeshData cover;
    cover.vertices = {{-100.0f, -100.0f, 0.0f, 0, 255, 0, 255},
                      {100.0f, -100.0f, 0.0f, 0, 255, 0, 255},
                      {0.0f, 100.0f, 0.0f, 0, 255, 0, 255}};
    for (int copy = 0; copy < 1000; ++copy)
    {
        cover.indices.insert(cover.indices.end(), {0, 1, 2});
    }
    tool_tests::WriteBytes(Path("data/torus.mesh"), EncodeMeshFile(cover));

    const RunResult result = RunPreview({Path("data"), Path("cover.png")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err,
                ::testing::MatchesRegex("krv_preview: note: drawn at 200 x 150 pixels and scaled up 4 times: "
                                        "at full size its triangles take [0-9,]{11} pixel tests, more "
                                        "than the 30,720,000 allowed\n"));
    const Decoded image = Decode(ReadBytes(Path("cover.png")));
    ASSERT_EQ(image.width, 800);
    // The sky is green now, darkened by the depth cue at 10 units, 255 x (1 - 0.4 x 5 / 35); the
    // glass case is drawn over it, in the middle.
    EXPECT_EQ((std::vector<int>{image.rgb[0], image.rgb[1], image.rgb[2]}), (std::vector<int>{0, 240, 0}));
    const std::size_t middle = 3 * (300 * 800 + 400);
    EXPECT_GT(image.rgb[middle + 2], 60);
}

TEST_F(PreviewProgram, NamesTheFileThatFailsAndWhy)
{
    std::filesystem::create_directories(Path("meshes only"));
    for (const char* name : {"torus.mesh", "floor.mesh", "transparentObject.mesh"})
    {
        std::filesystem::copy_file(std::string(KRV_CONTENT_FOLDER) + "/" + name, Path("meshes only/") + name);
    }

    const RunResult noEffect = RunPreview({Path("meshes only"), Path("p.png")});
    const RunResult noFolder = RunPreview({KRV_CONTENT_FOLDER, Path("missing/p.png"), "0", "0", "10"});

    EXPECT_EQ(noEffect.exitCode, 3);
    EXPECT_EQ(noEffect.err, "krv_preview: cannot open \"" + Path("meshes only/mesheffect.effect") +
                                "\": No such file or directory\n");
    EXPECT_EQ(noFolder.exitCode, 3);
    EXPECT_EQ(noFolder.err, "krv_preview: cannot write \"" + Path("missing/p.png") + "\": No such file or directory\n");
}

// The first and the last column that show the torus's strongly coloured pixels (the floor and
// the glass case are greys and a pale blue).
std::pair<int, int> TorusColumns(const Decoded& image)
{
    int first = image.width;
    int last = -1;
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* rgb = &image.rgb[3 * (std::size_t(y) * std::size_t(image.width) + std::size_t(x))];
            if (std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) >= 60)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST_F(PreviewProgram, DrawsTheTorusWhereItIsMoved)
{
    // The content without the glass case, whose tint would change the torus's colours where the
    // torus leaves it: a mesh file of no vertices and no triangles.
    const std::filesystem::path content = directory / "content";
    std::filesystem::create_directories(content);
    for (const char* name : {"torus.mesh", "floor.mesh", "mesheffect.effect", "transparentEffect.effect"})
    {
        std::filesystem::copy_file(std::filesystem::path(KRV_CONTENT_FOLDER) / name, content / name);
    }
    tool_tests::WriteTextFile((content / "transparentObject.mesh").string(),
                              tool_tests::MeshUint32(0) + tool_tests::MeshUint32(0));

    const RunResult home = RunPreview({content.string(), Path("home.ppm")});
    const RunResult moved = RunPreview({"--torus", "1,0,0", content.string(), Path("moved.ppm")});
    const RunResult followed = RunPreview({content.string(), Path("followed.ppm"), "1", "0", "10", "--torus", "1,0,0"});

    ASSERT_EQ(home.exitCode, 0) << home.err;
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    ASSERT_EQ(followed.exitCode, 0) << followed.err;
    const Decoded before = Decode(ReadBytes(Path("home.ppm")));
    const Decoded after = Decode(ReadBytes(Path("moved.ppm")));
    // One unit across at the torus's depth of 10 is 400 / (1.33 tan 30 degrees) / 10 = 52 pixels;
    // the side nearer the middle of the picture moves a little more.
    EXPECT_GT(TorusColumns(after).first - TorusColumns(before).first, 50);
    EXPECT_GT(TorusColumns(after).second - TorusColumns(before).second, 50);
    // The floor below the torus stays where it was.
    const auto bottomRows = std::ptrdiff_t(3 * 590 * before.width);
    EXPECT_TRUE(std::equal(before.rgb.begin() + bottomRows, before.rgb.end(), after.rgb.begin() + bottomRows));
    // A camera moved with the torus sees it as from the start.
    EXPECT_EQ(TorusColumns(Decode(ReadBytes(Path("followed.ppm")))), TorusColumns(before));
}

TEST_F(PreviewProgram, RefusesATorusPositionThatIsNotThreeFloats)
{
    for (const char* position : {"1,2", "1,2,x", "1,2,3,4", "", "0,1e39,0"})
    {
        const RunResult result = RunPreview({"--torus", position, KRV_CONTENT_FOLDER, Path("p.png")});

        EXPECT_EQ(result.exitCode, 2) << position;
        EXPECT_EQ(result.err, "krv_preview: --torus needs a position X,Y,Z of three numbers that a float holds (at "
                              "most 3.40282347e+38 either way)\n"
                              "Try 'krv_preview --help'.\n")
            << position;
    }
}
} // namespace
