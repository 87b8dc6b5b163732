#include "integration/support/MessageBoxWatch.h"

#include <windows.h>

namespace
{
constexpr UINT kPollMilliseconds = 50;
// NOTE: the control that holds a message box's text has this id on Windows and under Wine.
constexpr int kMessageBoxTextId = 0xFFFF;

std::vector<std::string> g_closedBoxTexts;
UINT_PTR g_timer = 0;

BOOL CALLBACK CloseIfMessageBox(HWND window, LPARAM)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    // A message box is a dialog of the system's dialog class; the code under test shows no
    // other dialog.
    if (std::string(className) == "#32770" && IsWindowVisible(window))
    {
        char text[1024] = {};
        GetDlgItemTextA(window, kMessageBoxTextId, text, sizeof(text));
        g_closedBoxTexts.emplace_back(text);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// NOTE: a thread timer's WM_TIMER is dispatched by the message box's own modal loop, so this
// runs while the box waits for its answer.
VOID CALLBACK CloseMessageBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), CloseIfMessageBox, 0);
}
} // namespace

MessageBoxWatch::MessageBoxWatch()
{
    g_closedBoxTexts.clear();
    g_timer = SetTimer(nullptr, 0, kPollMilliseconds, CloseMessageBoxes);
}

MessageBoxWatch::~MessageBoxWatch()
{
    KillTimer(nullptr, g_timer);
    g_timer = 0;
}

const std::vector<std::string>& MessageBoxWatch::Texts() const
{
    return g_closedBoxTexts;
}
