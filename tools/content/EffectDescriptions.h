#pragma once

#include "Failure.h"

#include "formats/EffectData.h"

#include <string>
#include <vector>

namespace content
{
// One effect file: where it goes, and what it holds (the two shader source paths it names and its
// render states), as the format's writer takes it (EncodeEffectFile in formats/EffectData.h).
struct EffectDescription
{
    std::string fileName;
    EffectData data;
};

// Reads the effects description: blocks that start with the effect file's name in brackets,
// each followed by the lines "fragment = path", "vertex = path" and
// "states = Name | Name ..." (or "states = none"). Blank lines and lines that start with #
// are skipped. A mistake is ExitCode::InvalidInput, with a message that names the line and what is
// wrong with it; `effects` is then left alone. Every effect file name and shader path is one that
// Windows keeps as an ordinary relative file (formats/WindowsNames.h), which also keeps a NUL
// byte out of the paths.
bool ParseEffectDescriptions(const std::string& text, std::vector<EffectDescription>& effects, Failure& failure);
} // namespace content
