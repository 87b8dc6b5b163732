#pragma once

// Shared by the resource script and the code, so plain macros.
#define IDI_MAIN_WINDOW_LARGE 107
#define IDI_MAIN_WINDOW_SMALL 108
