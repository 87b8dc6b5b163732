// Where a frame's time goes, and what starting and loading cost. Run it from a folder that
// holds data/, as the program itself is run; benchmarks/run.sh runs every measurement.
//
//   FrameLoopBenchmark.exe frames ROUNDS SECONDS   the program's frame loop, its replay and a
//                                                  clear-and-present loop in turn, each for
//                                                  SECONDS a round: frame rates, CPU time
//                                                  per frame and their ratios
//   FrameLoopBenchmark.exe run replay|clear        the replay or the clear-and-present loop as a
//                                                  program of its own, until its window closes
//   FrameLoopBenchmark.exe start-up-split          the program's start-up timed step by step
//   FrameLoopBenchmark.exe write-torus PATH MIB    writes a torus .mesh file of about MIB MiB
//   FrameLoopBenchmark.exe load-mesh PATH          the time and memory that loading it takes
#include "FrameRates.h"
#include "MeshScale.h"
#include "StandalonePrograms.h"
#include "StartUpSplit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char* const kUsage = "usage: FrameLoopBenchmark frames ROUNDS SECONDS | run replay|clear | start-up-split |\n"
                           "                          write-torus PATH MIB | load-mesh PATH\n";

int ExitCode(bool succeeded)
{
    return succeeded ? 0 : 1;
}
} // namespace

int main(int argumentCount, char** arguments)
{
    // Each line reaches the pipe that run.sh reads at once, and in order with the errors.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string mode = argumentCount > 1 ? arguments[1] : "";
    if (mode == "frames" && argumentCount == 4)
    {
        const int rounds = std::atoi(arguments[2]);
        const double seconds = std::atof(arguments[3]);
        if (rounds > 0 && seconds > 0.0)
        {
            return ExitCode(MeasureFrameRates(rounds, seconds));
        }
    }
    if (mode == "run" && argumentCount == 3)
    {
        const std::string which = arguments[2];
        if (which == "replay")
        {
            return ExitCode(RunReplayProgram());
        }
        if (which == "clear")
        {
            return ExitCode(RunClearProgram());
        }
    }
    if (mode == "start-up-split" && argumentCount == 2)
    {
        return ExitCode(MeasureStartUpSplit());
    }
    if (mode == "write-torus" && argumentCount == 4 && std::atof(arguments[3]) > 0.0)
    {
        return ExitCode(WriteLargeTorus(arguments[2], std::atof(arguments[3])));
    }
    if (mode == "load-mesh" && argumentCount == 3)
    {
        return ExitCode(MeasureMeshLoad(arguments[2]));
    }
    std::fputs(kUsage, stderr);
    return 2;
}
