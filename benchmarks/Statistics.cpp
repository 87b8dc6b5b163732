/*
 * Sorts its own copy of the samples and reads the minimum, median and maximum from it; no samples
 * give all zeros.
 */
#include "Statistics.h"

#include <algorithm>

Spread SpreadOf(std::vector<double> samples)
{
    Spread spread;
    if (samples.empty())
    {
        return spread;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    spread.minimum = samples.front();
    spread.maximum = samples.back();
    // Sorted samples 1, 2, 3, 10 have middle 2, so the median is (2 + 3) / 2 = 2.5.
    spread.median = samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
    return spread;
}
