#pragma once

// The host tools' one option parser: every tool, and every krvmesh command, splits its arguments
// into options and operands with the same rules, and words its usage errors alike.

#include "Failure.h"

#include <map>
#include <string>
#include <vector>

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

// Splits arguments into options and operands. Takes "--name value" and "--name=value"; "--"
// before operands that begin with a dash; and as operands, "-" and an argument that begins with a
// dash and a digit or a point (a negative number, such as a camera coordinate). -h and --help
// anywhere before "--" ask for the help, whatever else is there (helpAsked, and nothing else is
// parsed), so that asking for the usage never ends in a usage error. Unknown and repeated
// options, an option without its value and a value given to one that takes none fail with
// ExitCode::Usage.
bool ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& definitions,
                    ParsedArguments& parsed, Failure& failure);

// "expected MODEL and OUT.mesh, but got 1 argument": the usage error for operands that are not
// what `expected` names.
bool FailOnOperandCount(Failure& failure, const std::string& expected, std::size_t count);
