#pragma once

#include <string>

// Seconds of CPU time that this process has used so far, kernel and user, all of its threads:
// the program's, Wine's and those the OpenGL driver starts. Negative when it cannot be read.
double ProcessCpuSeconds();

// The machine's load average over 1, 5 and 15 minutes as the system states it ("14.17 10.39
// 10.21"), or a sentence that says why it is not known.
std::string LoadAverageText();
