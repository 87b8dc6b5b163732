#pragma once

#include "Failure.h"
#include "MeshData.h"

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

// A size: a finite decimal number greater than 0 that a float can hold.
bool ParseSize(const std::string& text, double& size, Failure& failure);
} // namespace krvmesh
