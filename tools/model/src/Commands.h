/*
 * Declares functions that hand out Command objects by constant reference.
 */
#pragma once

#include "CommandLine.h"

namespace krvmesh
{
const Command& ImportCommand();
const Command& FileCheckCommand();
const Command& OptimiseCommand();
} // namespace krvmesh
