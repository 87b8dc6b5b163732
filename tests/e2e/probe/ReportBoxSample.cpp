// Makes the two kinds of report one after another before it has any window, then ends with exit
// code -1, as the program does when its window cannot be made: a window report (an error box with
// a caption, nothing on the debugger output), then a renderer's report (the text on the debugger
// output, then a box with no caption). The end-to-end tests of the run script run it in the
// program's place.
#include <windows.h>

int main()
{
    MessageBoxA(nullptr, "The first report, with a caption:\r\nand a second line.", "A Window Report", MB_ICONERROR);
    OutputDebugStringA("The second report, without a caption");
    MessageBoxA(nullptr, "The second report, without a caption", nullptr, MB_OK);
    return -1;
}
