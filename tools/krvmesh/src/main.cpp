/*
 * Hands the arguments after the program name, the standard streams and whether stderr is a
 * terminal to the command line.
 */
#include "CommandLine.h"

#include "ToolOutput.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    krvmesh::Console console{std::cout, std::cerr, isatty(fileno(stderr)) != 0};
    return RunTool("krvmesh", [&] { return krvmesh::RunKrvMesh(arguments, console); });
}
