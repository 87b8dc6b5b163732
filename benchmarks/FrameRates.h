#pragma once

// Runs the program's own frame loop, the replay of its frame and the clear-and-present loop in
// turn on the program's window, `rounds` times for `blockSeconds` each, after checking that
// the replay presents the program's image. Prints each loop's frame rate and CPU time per frame
// (the whole process's), and the ratios taken within a round, as min / median / max, with the
// machine's load average before and after. False when a loop could not be started or the images
// differ.
bool MeasureFrameRates(int rounds, double blockSeconds);
