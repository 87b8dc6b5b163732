#pragma once

#include "Failure.h"
#include "ModelImport.h"
// The tools' one option parser: OptionDefinition, ParsedArguments, ParseArguments.
#include "OptionParsing.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
// "R,G,B" or "R,G,B,A", each an integer from 0 to 255; A defaults to 255.
bool ParseColour(const std::string& text, MeshColour& colour, Failure& failure);

// A size: a decimal number from FLT_MIN to FLT_MAX, the normal range of a float.
bool ParseSize(const std::string& text, double& size, Failure& failure);
constexpr const char* kSmallestSizeText = "1.17549435e-38";
constexpr const char* kLargestSizeText = "3.40282347e+38";

// A time limit: a decimal number of seconds greater than 0 and at most kLongestTimeLimit.
bool ParseSeconds(const std::string& text, double& seconds, Failure& failure);
constexpr double kLongestTimeLimit = 1000000.0;

// A memory limit: a whole number of MiB from 1 to kLargestMemoryLimitMiB (1 TiB).
bool ParseMebibytes(const std::string& text, std::uint64_t& mebibytes, Failure& failure);
constexpr std::uint64_t kLargestMemoryLimitMiB = 1048576;
} // namespace krvmesh
