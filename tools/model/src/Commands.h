#pragma once

#include "CommandLine.h"

namespace krvmesh
{
const Command& ImportCommand();
const Command& OptimiseCommand();
} // namespace krvmesh
