#include "FrameImage.h"

#include "app/MainWindow.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstring>

std::size_t WindowPixelCount()
{
    return std::size_t{kMainWindowClientWidth} * kMainWindowClientHeight;
}

std::vector<std::uint8_t> ReadPresentedFrame()
{
    std::vector<std::uint8_t> pixels(4 * WindowPixelCount());
    // NOTE: SwapBuffers leaves the back buffer's content undefined in general; Mesa's
    // software rasteriser copies it to the window and keeps it, so the back buffer still holds
    // the frame just presented. Under Wine the front buffer reads as zeros.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kMainWindowClientWidth, kMainWindowClientHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::size_t CountDifferentPixels(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second)
{
    std::size_t different = 0;
    for (std::size_t offset = 0; offset + 4 <= first.size() && offset + 4 <= second.size(); offset += 4)
    {
        if (std::memcmp(first.data() + offset, second.data() + offset, 4) != 0)
        {
            ++different;
        }
    }
    return different;
}
