#pragma once

#include "Failure.h"
#include "ModelImport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace krvmesh
{
struct OptionDefinition
{
    const char* name; // with its dashes: "--fit"
    bool takesValue;
};

struct ParsedArguments
{
    std::vector<std::string> operands;
    std::map<std::string, std::string> options; // by name; "" for options without a value
    bool helpAsked = false;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// Splits a subcommand's arguments into options and operands. Accepts "--name value" and
// "--name=value", "-h" and "--help" anywhere, and "--" before operands that begin with a dash.
// Unknown and repeated options, and options without their value, fail with ExitCode::Usage.
bool ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& definitions,
                    ParsedArguments& parsed, Failure& failure);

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
