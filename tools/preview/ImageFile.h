#pragma once

#include "Rasteriser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace preview
{
// The kinds of image file the preview writes.
enum class ImageFormat
{
    Png,
    Ppm
};

// The format that a file name asks for by its extension (.png or .ppm, in any case); false for
// any other name.
bool ImageFormatOfName(const std::string& path, ImageFormat& format);

// What the tools say of a file name that ImageFormatOfName refuses.
std::string UnknownImageFormatText(const std::string& path);

// The image as a PNG file (8-bit RGB, written with stb_image_write) or a binary PPM (P6).
// Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> EncodeImage(const Image& image, ImageFormat format);
} // namespace preview
