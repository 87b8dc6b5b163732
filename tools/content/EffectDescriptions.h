#pragma once

#include "formats/EffectData.h"
#include "graphics/EffectFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{
// One effect file: where it goes, the two shader source paths it names and its render states.
struct EffectDescription
{
    std::string fileName;
    std::string fragmentPath;
    std::string vertexPath;
    std::uint8_t renderStates = 0;
};

// Reads the effects description: blocks that start with the effect file's name in brackets,
// each followed by the lines "fragment = path", "vertex = path" and
// "states = Name | Name ..." (or "states = none"). Blank lines and lines that start with #
// are skipped. On a mistake, error names the line and what is wrong with it.
bool ParseEffectDescriptions(const std::string& text, std::vector<EffectDescription>& effects, std::string& error);

// The effect file's bytes (EncodeEffectFile in formats/EffectData.h). Refuses a path that holds a
// NUL byte, which the program would take for the path's end.
bool EncodeEffect(const EffectDescription& effect, std::vector<std::uint8_t>& bytes, std::string& error);

// Reads an effect file back (DecodeEffectFile), through the program's own check, so that it
// accepts exactly the files the program loads (fileName stays empty); bytes after the
// render-state byte are ignored.
bool DecodeEffect(const std::vector<std::uint8_t>& bytes, EffectDescription& effect, std::string& error);
} // namespace content
