/*
 * Declares the accessors through which CommandTable() reaches the subcommands' descriptions.
 */
#pragma once

#include "CommandLine.h"

namespace krvmesh
{
const Command& ImportCommand();
const Command& InspectCommand();
const Command& OptimiseCommand();
} // namespace krvmesh
