/*
 * Chooses an image format from a file name and encodes an image in memory as PNG or binary PPM.
 * ImageFormatOfName comes first; its result selects the encoder in EncodeImage, and
 * UnknownImageFormatText words the error when it returns false. Nothing here writes to disk.
 */
#include "ImageFile.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace preview
{
namespace
{
// Appends rather than assigns, so the output stays whole however many pieces stb delivers it in.
void AppendToVector(void* context, void* data, int size)
{
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

std::vector<std::uint8_t> EncodePpm(const Image& image)
{
    // For 640 by 480 this gives "P6\n640 480\n255\n"; the raw RGB bytes must follow directly.
    const std::string header =
        "P6\n" + std::to_string(image.Width()) + ' ' + std::to_string(image.Height()) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const std::vector<std::uint8_t> pixels = image.Rgb();
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

std::vector<std::uint8_t> EncodePng(const Image& image)
{
    const std::vector<std::uint8_t> pixels = image.Rgb();
    std::vector<std::uint8_t> bytes;
    // Its only failure is a failed allocation.
    if (stbi_write_png_to_func(AppendToVector, &bytes, image.Width(), image.Height(), 3, pixels.data(),
                               3 * image.Width()) == 0)
    {
        throw std::bad_alloc();
    }
    return bytes;
}
} // namespace

bool ImageFormatOfName(const std::string& path, ImageFormat& format)
{
    // Includes the dot, and is empty for a file named just ".png", which is therefore rejected.
    std::string extension = std::filesystem::path(path).extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png" || extension == ".ppm")
    {
        format = extension == ".png" ? ImageFormat::Png : ImageFormat::Ppm;
        return true;
    }
    // format keeps its old value here.
    return false;
}

std::string UnknownImageFormatText(const std::string& path)
{
    return "cannot tell the image format of " + Quoted(path) + " from its name: name it .png or .ppm";
}

std::vector<std::uint8_t> EncodeImage(const Image& image, ImageFormat format)
{
    return format == ImageFormat::Png ? EncodePng(image) : EncodePpm(image);
}
} // namespace preview
