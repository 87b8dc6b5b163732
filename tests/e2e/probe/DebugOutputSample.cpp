// Writes fixed texts to the debugger output, so that the end-to-end harness can check that it
// reads them back exactly as a program under test wrote them. The texts hold what Wine escapes
// in its log line: a line break, a carriage return, a tab, quotes, a backslash, a control
// character and a byte above 127; the last one is longer than Wine prints whole.
#include <windows.h>

#include <string>

int main()
{
    OutputDebugStringA("plain text");
    OutputDebugStringA("Windows failed to do it: File not found.\r\n");
    OutputDebugStringA("tab\there, \"quoted\", back\\slash, bell\a, e acute \xe9");
    OutputDebugStringA(std::string(400, 'x').c_str());
    return 0;
}
