/*
 * Feeds a FrameClock scripted performance-counter values and checks the frame length it reports in
 * seconds. Each test queues counts, calls Tick, then compares LastFrameSeconds or the recorded
 * system calls with what it expects. Order matters: the first tick takes two counts, a start count
 * and its own, while a later one takes a single count. The last tests cover a counter that cannot
 * be used or fails once.
 */
#include "timing/FrameClock.h"

#include "fake/FakePlatform.h"
#include "support/CaseNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace
{
using test_cases::operator<<;

class FrameClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        fake::Windows().counterFrequency = 1'000'000; // one tick per microsecond
    }

    // Appends to the queue, so a second call in the same test adds counts after the earlier ones.
    void CounterReads(std::initializer_list<LONGLONG> values)
    {
        fake::Windows().counterValues.insert(fake::Windows().counterValues.end(), values);
    }

    FrameClock clock; // fresh, as at program start
};

TEST_F(FrameClockTest, FirstTickMeasuresItsOwnReads)
{
    CounterReads({5'000'000, 5'000'004}); // start count, then the tick's own read

    clock.Tick();

    EXPECT_THAT(fake::CallNames(),
                ElementsAre("QueryPerformanceFrequency", "QueryPerformanceCounter", "QueryPerformanceCounter"));
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), 4e-6f);
}

TEST_F(FrameClockTest, LaterTickMeasuresTheIteration)
{
    // Start, then one count per tick: the second frame is 17'677 - 1'010 = 16'667 us, the third
    // 51'010 - 17'677 = 33'333 us.
    CounterReads({1'000, 1'010, 17'677, 51'010});

    clock.Tick();
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), static_cast<float>((17'677 - 1'010) * 1e-6));
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), static_cast<float>((51'010 - 17'677) * 1e-6));
}

TEST_F(FrameClockTest, RoundsToFloatOnceAtTheEnd)
{
    // 1.6777219 s on a 10 MHz counter: more ticks than a float holds exactly. Rounding the count
    // or the tick length to float first, or multiplying in float, misses the float nearest to it.
    const LONGLONG ticks = 16'777'219;
    const LONGLONG frequency = 10'000'000;
    const double secondsPerTick = 1.0 / static_cast<double>(frequency);
    const float nearest = 1.6777219f;
    // These three guard the test's own numbers: each shortcut must miss the nearest float, or the
    // final check could not tell it from the right order. The count is 2^24 + 3, and floats of
    // that size are 2 apart.
    ASSERT_NE(static_cast<float>(static_cast<float>(ticks) * secondsPerTick), nearest);
    ASSERT_NE(static_cast<float>(static_cast<double>(ticks) * static_cast<float>(secondsPerTick)), nearest);
    ASSERT_NE(static_cast<float>(ticks) * static_cast<float>(secondsPerTick), nearest);
    fake::Windows().counterFrequency = frequency;
    CounterReads({0, 0, ticks});

    clock.Tick();
    clock.Tick();

    // Compared exactly, since EXPECT_FLOAT_EQ would let a neighbouring float pass.
    EXPECT_EQ(clock.LastFrameSeconds(), nearest);
}

TEST_F(FrameClockTest, LaterTickReadsTheCounterOnce)
{
    CounterReads({0, 1, 2});
    clock.Tick();
    const std::size_t afterFirstTick = fake::Calls().size();

    clock.Tick();
    // Called only for its effect on the record: reading the duration must add no system call.
    clock.LastFrameSeconds();

    EXPECT_THAT(fake::CallNamesFrom(afterFirstTick), ElementsAre("QueryPerformanceCounter"));
}

TEST_F(FrameClockTest, DurationHoldsBetweenTicks)
{
    CounterReads({0, 10, 30'000});
    clock.Tick();
    clock.Tick();

    const float first = clock.LastFrameSeconds();
    EXPECT_EQ(clock.LastFrameSeconds(), first);
    // 30'000 - 10 = 29'990 ticks of a microsecond each.
    EXPECT_FLOAT_EQ(first, 0.02999f);
}

TEST_F(FrameClockTest, HeldUpFrameIsNotClamped)
{
    // Counts far beyond 32 bits, as after days of uptime: only their difference matters.
    const LONGLONG start = 0x0000'1234'5678'9ABCLL;
    CounterReads({start, start + 16'000, start + 16'000 + 7'500'000, start + 16'000 + 7'516'000});

    clock.Tick();
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), 7.5f);
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), 0.016f);
}

struct UnusableCounterCase
{
    const char* name;
    bool frequencyQuerySucceeds;
    LONGLONG frequency;
};

// Keeps the fixture's SetUp, clock and queue, and adds only the parameter.
class UnusableCounterTest : public FrameClockTest, public ::testing::WithParamInterface<UnusableCounterCase>
{
};

TEST_P(UnusableCounterTest, TimeStandsStillAndRetries)
{
    const UnusableCounterCase& scenario = GetParam();
    fake::Windows().counterFrequency = scenario.frequency;
    if (!scenario.frequencyQuerySucceeds)
    {
        // One zero for each of the six queries expected below: three frames, each with a Tick and
        // a LastFrameSeconds.
        fake::On("QueryPerformanceFrequency").Returns({0, 0, 0, 0, 0, 0});
    }
    CounterReads({100, 5'000, 90'000});

    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Tick();
        EXPECT_EQ(clock.LastFrameSeconds(), 0.0f) << "frame " << frame;
    }
    EXPECT_EQ(fake::CountOf("QueryPerformanceFrequency"), 6u) << "each Tick and each query retries";
}

// The failing case keeps a usable frequency, so only the query's return value can reveal the
// failure.
INSTANTIATE_TEST_SUITE_P(FrameClock, UnusableCounterTest,
                         ::testing::Values(UnusableCounterCase{"FrequencyQueryFails", false, 1'000'000},
                                           UnusableCounterCase{"FrequencyIsZero", true, 0}),
                         test_cases::ByName());

TEST_F(FrameClockTest, FailedStartCountIsRetried)
{
    fake::On("QueryPerformanceCounter").Returns({0}); // the start count cannot be read
    // The failed read takes nothing from this queue, so 7 goes to the first tick's second read.
    CounterReads({7, 1'000, 1'500, 2'500});

    clock.Tick(); // start read fails; the tick's own read gives 7
    clock.Tick(); // initialises now: start 1'000, then reads 1'500
    EXPECT_THAT(fake::CallNames(),
                ElementsAre("QueryPerformanceFrequency", "QueryPerformanceCounter", "QueryPerformanceCounter",
                            "QueryPerformanceFrequency", "QueryPerformanceCounter", "QueryPerformanceCounter"));
    clock.Tick();
    // 2'500 - 1'500 = 1'000 us, measured from the second tick's own read.
    EXPECT_FLOAT_EQ(clock.LastFrameSeconds(), 1e-3f);
}
} // namespace
