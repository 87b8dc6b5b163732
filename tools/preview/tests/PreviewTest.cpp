#include "ImageFile.h"
#include "Rasteriser.h"

#include "graphics/EffectFile.h"
#include "shared/BrokenMeshFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

class PreviewBrokenMesh : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
protected:
    void SetUp() override
    {
        directory = std::filesystem::temp_directory_path() /
                    ("krv-preview-broken-" + std::to_string(::getpid()) + "-" + GetParam().name);
        std::filesystem::create_directories(directory / broken_mesh_files::kFolder);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string Path(const std::string& name) const { return (directory / name).string(); }

    std::filesystem::path directory;
};

// The torus broken, the rest of the content as shipped: the preview says what the program's
// report box says for the same folder.
TEST_P(PreviewBrokenMesh, SaysWhatTheProgramReports)
{
    const std::vector<std::uint8_t>& bytes = GetParam().bytes;
    std::filesystem::copy_file(std::filesystem::path(KRV_CONTENT_FOLDER) / "mesheffect.effect",
                               directory / broken_mesh_files::kFolder / "mesheffect.effect");
    std::ofstream(directory / broken_mesh_files::kPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);

    const RunResult result = RunPreview({broken_mesh_files::kFolder, Path("p.png")}, Path("stderr"));

    std::filesystem::current_path(previous);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, std::string("krv_preview: ") + GetParam().sentence + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("p.png")));
}

INSTANTIATE_TEST_SUITE_P(SharedTable, PreviewBrokenMesh, ::testing::ValuesIn(broken_mesh_files::Files()),
                         [](const ::testing::TestParamInfo<broken_mesh_files::BrokenMeshFile>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST_F(PreviewProgram, RefusesANonNumericCamera)
{
    const RunResult result = RunPreview({KRV_CONTENT_FOLDER, Path("p.png"), "1", "2x", "3"}, Path("stderr"));

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "krv_preview: invalid camera coordinate '2x': expected a finite number\n"
                          "Try 'krv_preview --help'.\n");
}
} // namespace
