/*
 * Compares the exact bytes that Progress writes to a string stream, so redraws, rounding and line
 * endings are checked together.
 */
#include "Progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace krvmesh
{
namespace
{
TEST(Progress, RewritesOnWholePercentSteps)
{
    std::ostringstream stream;
    // The second argument turns output on, as a terminal would.
    Progress progress(stream, true, "krvmesh: importing a.obj");

    progress.Update(0.0);
    progress.Update(0.004); // still 0%
    progress.Update(0.42);
    // 0.3 lies below the 42% already shown, so it adds no output.
    progress.Update(0.3); // never backwards
    progress.Update(7.0); // clamped
    // The line already stands at 100%, so Finish adds only the newline.
    progress.Finish();
    progress.Finish(); // once

    EXPECT_EQ(stream.str(), "\rkrvmesh: importing a.obj 0%"
                            "\rkrvmesh: importing a.obj 42%"
                            "\rkrvmesh: importing a.obj 100%"
                            "\n");
}

TEST(Progress, EndsAnUnfinishedLine)
{
    std::ostringstream stream;
    Progress progress(stream, true, "p");

    progress.Update(0.5);
    // Abandon ends the line at 50% and silences the later calls.
    progress.Abandon();
    progress.Update(0.9);
    progress.Finish();

    EXPECT_EQ(stream.str(), "\rp 50%\n");
}

TEST(Progress, WritesNothingWhenIdle)
{
    std::ostringstream disabledStream;
    Progress disabled(disabledStream, false, "p");
    disabled.Update(0.5);
    disabled.Finish();

    std::ostringstream unusedStream;
    Progress unused(unusedStream, true, "p");
    // Nothing was drawn, so there is no line to end.
    unused.Abandon();
    unused.Finish();

    EXPECT_EQ(disabledStream.str(), "");
    EXPECT_EQ(unusedStream.str(), "");
}
} // namespace
} // namespace krvmesh
