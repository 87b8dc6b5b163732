#pragma once

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

// The host tools take -h and --help wherever they stand among the arguments, so that asking for
// the usage never ends in a usage error.
inline bool AsksForHelp(const std::vector<std::string>& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "-h" || argument == "--help"; });
}

// What a tool's main does first: when the arguments ask for help, it prints `usage` on stdout, and
// main then ends with exit code 0.
inline bool PrintUsageIfAsked(const std::vector<std::string>& arguments, const char* usage)
{
    if (!AsksForHelp(arguments))
    {
        return false;
    }
    std::cout << usage;
    return true;
}

constexpr int kUsageErrorExitCode = 2;

// A usage error: the problem on stderr, after the tool's name and before a hint to --help;
// returns the exit code to end with.
inline int ReportUsageError(const std::string& tool, const std::string& problem)
{
    std::cerr << tool << ": " << problem << "\nTry '" << tool << " --help'.\n";
    return kUsageErrorExitCode;
}
