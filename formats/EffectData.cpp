/*
 * Converts an effect's two shader paths and render-state byte to the bytes of an effect file and
 * back, and words the report for a malformed file.
 */
#include "formats/EffectData.h"

#include "diagnostics/FailureTexts.h"

#include <utility>

namespace
{
// The file stores no path lengths, so a NUL inside a path would cut it short and shift what
// follows.
bool HoldsNoNul(const std::string& path)
{
    return path.find('\0') == std::string::npos;
}

void AppendPath(std::vector<std::uint8_t>& bytes, const std::string& path)
{
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
}
} // namespace

bool EncodeEffectFile(const EffectData& effect, std::vector<std::uint8_t>& bytes)
{
    if (!HoldsNoNul(effect.fragmentPath) || !HoldsNoNul(effect.vertexPath))
    {
        return false;
    }
    std::vector<std::uint8_t> encoded;
    // The 3 is two terminators and the render-state byte: paths of 6 and 8 characters make 17
    // bytes.
    encoded.reserve(effect.fragmentPath.size() + effect.vertexPath.size() + 3);
    AppendPath(encoded, effect.fragmentPath);
    AppendPath(encoded, effect.vertexPath);
    encoded.push_back(effect.renderStates);
    bytes = std::move(encoded);
    return true;
}

bool DecodeEffectFile(const std::uint8_t* bytes, std::size_t size, EffectData& effect, std::string* errorMessage)
{
    EffectFileContents contents;
    if (!ParseEffectFile(reinterpret_cast<const char*>(bytes), size, contents, errorMessage))
    {
        return false;
    }
    // Both paths end at their NUL bytes inside `bytes`.
    EffectData decoded;
    // These assignments copy the characters, so the decoded paths outlive `bytes`.
    decoded.fragmentPath = contents.fragmentPath;
    decoded.vertexPath = contents.vertexPath;
    decoded.renderStates = contents.renderStates;
    effect = std::move(decoded);
    return true;
}

std::string EffectFileProblemText(const std::string& path, const std::string& problem)
{
    return "The effect file " + Quoted(path) + " is malformed: " + problem;
}
