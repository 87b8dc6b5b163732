#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The image of the frame that the current context presented last, RGBA rows from the bottom up.
std::vector<std::uint8_t> ReadPresentedFrame();

// How many pixels differ between two images of the same size.
std::size_t CountDifferentPixels(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second);

// The number of pixels in an image of the window.
std::size_t WindowPixelCount();
