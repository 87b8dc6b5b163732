#pragma once

#include <vector>

// The spread of one figure over the rounds of a run.
struct Spread
{
    double minimum = 0.0;
    double median = 0.0;
    double maximum = 0.0;
};

// Of at least one sample; the median of an even count is the mean of the two middle ones.
Spread SpreadOf(std::vector<double> samples);
