#pragma once

#include <algorithm>
#include <string>
#include <vector>

// The host tools take -h and --help wherever they stand among the arguments, so that asking for
// the usage never ends in a usage error.
inline bool AsksForHelp(const std::vector<std::string>& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "-h" || argument == "--help"; });
}
