// A unit-test program that crashes inside a test, after a failed expectation, as a test that
// indexes past what it checked does. CrashFailsFast.cmake runs it; it is no test of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// Read at run time, so that the compiler cannot see the null pointer and leave the read out.
volatile std::uintptr_t g_nullAddress = 0;
} // namespace

TEST(CrashProbe, ReadsThroughNullAfterAFailedExpectation)
{
    const std::vector<int> records;
    EXPECT_EQ(records.size(), 1u);

    const int* first = reinterpret_cast<const int*>(g_nullAddress);
    std::printf("not reached: %d\n", *first);
}
