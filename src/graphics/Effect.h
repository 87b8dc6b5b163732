#pragma once

#include "graphics/EffectFile.h"
#include "graphics/OpenGlHeaders.h"

#include <cstdint>
#include <string>

// A linked program with its render states and the locations of the three transform uniforms
// (-1: not found). The record names the program; graphics shut-down deletes it.
struct Effect
{
    std::uint8_t renderStates = 0;
    GLuint programId = 0;
    GLint localToWorldLocation = -1;
    GLint worldToViewLocation = -1;
    GLint viewToScreenLocation = -1;
};

// Creates the program, builds both shader stages that the effect file names, links it and
// looks up the uniforms. True when the program was created and linked; a missing uniform is
// reported but is no failure.
bool LoadEffect(Effect& effect, const char* effectPath);

// Used by LoadEffect only: reads the effect file whole, stores its render-state byte and then
// builds the fragment and the vertex stage, whose results change nothing here. False only when
// the effect file itself cannot be used: no stage is then built, renderStates is unchanged,
// and errorMessage (when given) names the file and says what is wrong. Reports nothing itself.
bool ReadEffectFile(Effect& effect, const char* effectPath, std::string* errorMessage);
