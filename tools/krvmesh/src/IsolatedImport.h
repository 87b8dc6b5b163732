#pragma once

#include "ModelImport.h"

#include <cstdint>
#include <string>

namespace krvmesh
{
// How long the importer may take unless told otherwise, in seconds, and how much memory, in MiB.
constexpr double kDefaultImportTimeLimit = 300.0;
constexpr std::uint64_t kDefaultImportMemoryLimitMiB = 2048;

struct ImporterLimits
{
    double timeLimitSeconds = kDefaultImportTimeLimit;
    // The private memory (heap, mappings) that the importer may take beyond what the tool held
    // when it started it.
    std::uint64_t memoryLimitMiB = kDefaultImportMemoryLimitMiB;
};

// ImportModel in a child process, which hands the mesh back through a pipe, so that an importer
// that ends its process (Debian's Assimp aborts on a failed internal check, and some malformed
// files make it loop forever) cannot take the tool with it. Fails with ExitCode::ImporterFailed
// when the child is ended by a signal or ends without a result, and when it has not finished
// within the time limit, after which it is killed; the message names the signal and what the
// importer printed before it ended (for SIGKILL, that it may have run out of memory). Otherwise
// succeeds and fails as ImportModel does; an allocation past the memory limit fails in the child,
// which then fails as out of memory (ExitCode::Internal), and the message names the limit.
// Whatever the importer prints on stdout and stderr is kept out of the tool's own output.
//
// `progress` (may be null) goes from 0 to `progressEnd` while the child runs.
bool ImportModelIsolated(const std::string& path, const ImportOptions& options, const ImporterLimits& limits,
                         MeshData& mesh, ImportReport& report, Failure& failure, ProgressSink* progress = nullptr,
                         double progressEnd = 1.0);
} // namespace krvmesh
