#pragma once

// Seconds on the performance counter, for the benchmark's own timings.
double SecondsNow();

// Milliseconds from `startSeconds` (a SecondsNow value) to now.
double MillisecondsSince(double startSeconds);
