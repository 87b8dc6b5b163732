#include "ImageFile.h"
#include "Rasteriser.h"

#include "graphics/EffectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

extern char** environ;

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

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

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

struct RunResult
{
    int exitCode = -1;
    std::string err;
};

RunResult RunPreview(const std::vector<std::string>& arguments, const std::string& errPath)
{
    std::vector<std::string> strings = {KRV_PREVIEW_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : strings)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    RunResult result;
    if (posix_spawn(&child, KRV_PREVIEW_PROGRAM, &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::vector<std::uint8_t> err = ReadBytes(errPath);
    result.err.assign(err.begin(), err.end());
    return result;
}

class PreviewProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory =
            std::filesystem::temp_directory_path() / ("krv-preview-test-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string Path(const std::string& name) const { return (directory / name).string(); }

    std::filesystem::path directory;
};

TEST_F(PreviewProgram, WritesAPngOfTheContent)
{
    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("preview.png")}, Path("stderr"));

    ASSERT_EQ(result.exitCode, 0) << result.err;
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
    const RunResult ppm = RunPreview({KRV_CONTENT_FOLDER, Path("preview.ppm"), "3", "0", "6"}, Path("stderr"));
    const RunResult jpg = RunPreview({KRV_CONTENT_FOLDER, Path("preview.jpg")}, Path("stderr"));

    ASSERT_EQ(ppm.exitCode, 0) << ppm.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("preview.ppm"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "P6\n800 600\n255\n");
    EXPECT_EQ(Decode(bytes).width, 800);
    EXPECT_EQ(jpg.exitCode, 2);
    EXPECT_EQ(jpg.err, "krv_preview: cannot tell the image format of \"" + Path("preview.jpg") +
                           "\" from its name: name it .png or .ppm\nTry 'krv_preview --help'.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("preview.jpg")));
}

TEST_F(PreviewProgram, RefusesANonNumericCamera)
{
    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("p.png"), "1", "2x", "3"}, Path("stderr"));

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "krv_preview: invalid camera coordinate '2x': expected a finite number\n"
                          "Try 'krv_preview --help'.\n");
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
    std::ofstream(content / "transparentObject.mesh", std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);

    const RunResult home = RunPreview({content.string(), Path("home.ppm")}, Path("stderr"));
    const RunResult moved = RunPreview({"--torus", "1,0,0", content.string(), Path("moved.ppm")}, Path("stderr"));
    const RunResult followed =
        RunPreview({content.string(), Path("followed.ppm"), "1", "0", "10", "--torus", "1,0,0"}, Path("stderr"));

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

TEST_F(PreviewProgram, RefusesATorusPositionThatIsNotThreeNumbers)
{
    for (const char* position : {"1,2", "1,2,x", "1,2,3,4", ""})
    {
        const RunResult result = RunPreview({"--torus", position, KRV_CONTENT_FOLDER, Path("p.png")}, Path("stderr"));

        EXPECT_EQ(result.exitCode, 2) << position;
        EXPECT_EQ(result.err, "krv_preview: --torus needs a position X,Y,Z of three finite numbers\n"
                              "Try 'krv_preview --help'.\n")
            << position;
    }
}
} // namespace
