#pragma once

// The layout of an effect file, checked over its bytes alone. Standard C++ only, with no
// Windows or OpenGL declarations, so that host-built content tools and a fuzzer can use the
// same checks as the program.
//
// Layout: the fragment shader's path and its NUL byte, the vertex shader's path and its NUL
// byte, the render-state byte, then anything (ignored). There is no header or version.
#include <cstddef>
#include <cstdint>
#include <string>

// The render-state byte of an effect file; bits 4 to 7 are kept as read and mean nothing. It is
// declared here, with the file's layout, so that the content tools name the same bits.
enum RenderStates : std::uint8_t
{
    AlphaTransparency = 0x01,
    DepthTesting = 0x02,
    DepthWriting = 0x04,
    FaceCulling = 0x08,
};

// What a well-formed effect file holds. Both paths point into the bytes that were checked and
// end at their NUL bytes there, so they live as long as those bytes.
struct EffectFileContents
{
    const char* fragmentPath = nullptr;
    const char* vertexPath = nullptr;
    std::uint8_t renderStates = 0;
};

// True when `bytes` (`size` of them; null only when size is 0) hold both NUL-terminated
// paths and at least one byte after the second NUL; `contents` is then filled. Otherwise
// `contents` is left alone and, when `errorMessage` is given, it says what is wrong and at which
// byte offset, as the end of a sentence that the caller begins with the file's name. Never
// reads beyond `size` bytes and never throws.
bool ParseEffectFile(const char* bytes, std::size_t size, EffectFileContents& contents, std::string* errorMessage);
