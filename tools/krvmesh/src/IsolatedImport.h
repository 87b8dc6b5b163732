#pragma once

#include "ModelImport.h"

#include <string>

namespace krvmesh
{
// How long the importer may take unless told otherwise, in seconds.
constexpr double kDefaultImportTimeLimit = 300.0;

// ImportModel in a child process, which hands the mesh back through a pipe, so that an importer
// that ends its process (Debian's Assimp aborts on a failed internal check, and some malformed
// files make it loop forever) cannot take the tool with it. Fails with ExitCode::ImporterFailed
// when the child is ended by a signal or ends without a result, and when it has not finished
// within `timeLimitSeconds`, after which it is killed; the message names the signal and what the
// importer printed before it ended. Otherwise succeeds and fails as ImportModel does. Whatever the
// importer prints on stdout and stderr is kept out of the tool's own output.
//
// `progress` (may be null) goes from 0 to `progressEnd` while the child runs.
bool ImportModelIsolated(const std::string& path, const ImportOptions& options, double timeLimitSeconds, MeshData& mesh,
                         ImportReport& report, Failure& failure, ProgressSink* progress = nullptr,
                         double progressEnd = 1.0);
} // namespace krvmesh
