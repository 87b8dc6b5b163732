// Looks at windows of another process from inside the same Wine server and prints what it sees
// as one JSON object on standard output, for the end-to-end tests:
//   e2e_window_probe window        the program's main window, found by its class name
//   e2e_window_probe dialog [TITLE] a dialog box (a message box) found by its title, or any one
//                                  without a title, with its controls (class, id, text, screen
//                                  rectangle) and its owner
//   e2e_window_probe foreground    the window in front, which gets the keyboard's input
//   e2e_window_probe dialogs       every top-level dialog box, shown or not, each as `dialog`
//                                  describes it and with its window handle, under "dialogs"
//   e2e_window_probe watch-dialogs the answer of `dialogs`, one line at the start and one more
//                                  whenever it changes, until the probe is ended
// Exit code: 0 when the window was found, 1 when not (the object then says "found": false),
// 2 for a wrong command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kMainWindowClassName = "ondrel_vask's Main Window Class";
const char* const kDialogClassName = "#32770";
constexpr int kTextCapacity = 4096;
constexpr DWORD kWatchIntervalMilliseconds = 100;

// Texts are ANSI; bytes above 127 come out as \u00XX (read as Latin-1), which is enough for
// comparing texts that the tests typed in.
std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char character : text)
    {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\')
        {
            json += '\\';
            json += character;
        }
        else if (byte < 0x20 || byte > 0x7e)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned int>(byte));
            json += escaped;
        }
        else
        {
            json += character;
        }
    }
    return json + "\"";
}

std::string JsonRect(const RECT& rect)
{
    char json[128];
    std::snprintf(json, sizeof(json), "{\"left\": %ld, \"top\": %ld, \"right\": %ld, \"bottom\": %ld}", rect.left,
                  rect.top, rect.right, rect.bottom);
    return json;
}

std::string JsonNumber(unsigned long number)
{
    return std::to_string(number);
}

std::string WindowTitle(HWND window)
{
    std::vector<char> text(kTextCapacity, '\0');
    const int length = GetWindowTextA(window, text.data(), kTextCapacity);
    return std::string(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}

std::string WindowClassName(HWND window)
{
    char name[256] = {};
    const int length = GetClassNameA(window, name, sizeof(name));
    return std::string(name, static_cast<size_t>(length > 0 ? length : 0));
}

std::string WindowRectangle(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return JsonRect(rect);
}

// The fields that every window of the answer has.
std::string CommonFields(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return "\"title\": " + JsonString(WindowTitle(window)) + ", \"className\": " + JsonString(WindowClassName(window)) +
           ", \"style\": " + JsonNumber(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE))) +
           ", \"exStyle\": " + JsonNumber(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE))) +
           ", \"visible\": " + (IsWindowVisible(window) ? "true" : "false") +
           ", \"windowRect\": " + WindowRectangle(window) + ", \"processId\": " + JsonNumber(processId);
}

std::string ClientFields(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    char json[96];
    std::snprintf(json, sizeof(json), ", \"clientOrigin\": {\"x\": %ld, \"y\": %ld}", origin.x, origin.y);
    return ", \"clientRect\": " + JsonRect(client) + json;
}

BOOL CALLBACK CollectControl(HWND control, LPARAM collected)
{
    auto& controls = *reinterpret_cast<std::vector<std::string>*>(collected);
    controls.push_back("{\"id\": " + std::to_string(GetDlgCtrlID(control)) + ", " + CommonFields(control) + "}");
    return TRUE;
}

std::string ControlsField(HWND dialog)
{
    std::vector<std::string> controls;
    EnumChildWindows(dialog, CollectControl, reinterpret_cast<LPARAM>(&controls));
    std::string json = ", \"controls\": [";
    for (size_t index = 0; index < controls.size(); ++index)
    {
        json += (index == 0 ? "" : ", ") + controls[index];
    }
    return json + "]";
}

std::string OwnerField(HWND window)
{
    const HWND owner = GetWindow(window, GW_OWNER);
    if (owner == nullptr)
    {
        return ", \"owner\": null";
    }
    return ", \"owner\": {" + CommonFields(owner) + "}";
}

int PrintAnswer(HWND window, const std::string& fields)
{
    if (window == nullptr)
    {
        std::printf("{\"found\": false}\n");
        return 1;
    }
    std::printf("{\"found\": true, %s}\n", fields.c_str());
    return 0;
}

std::string DialogFields(HWND dialog)
{
    return CommonFields(dialog) + ClientFields(dialog) + OwnerField(dialog) + ControlsField(dialog);
}

// NOTE: window handles are 32-bit values on 64-bit Windows too, so that 32-bit and 64-bit
// processes can share them; an unsigned long holds one on both.
BOOL CALLBACK CollectDialog(HWND window, LPARAM collected)
{
    if (WindowClassName(window) == kDialogClassName)
    {
        auto& dialogs = *reinterpret_cast<std::vector<std::string>*>(collected);
        const auto handle = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
        dialogs.push_back("{\"handle\": " + JsonNumber(handle) + ", " + DialogFields(window) + "}");
    }
    return TRUE;
}

int ProbeMainWindow()
{
    const HWND window = FindWindowA(kMainWindowClassName, nullptr);
    return PrintAnswer(window, window == nullptr ? "" : CommonFields(window) + ClientFields(window));
}

int ProbeDialog(const char* title)
{
    const HWND dialog = FindWindowA(kDialogClassName, title);
    return PrintAnswer(dialog, dialog == nullptr ? "" : DialogFields(dialog));
}

std::string DialogsAnswer()
{
    std::vector<std::string> dialogs;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    std::string json = "{\"found\": true, \"dialogs\": [";
    for (size_t index = 0; index < dialogs.size(); ++index)
    {
        json += (index == 0 ? "" : ", ") + dialogs[index];
    }
    return json + "]}";
}

int ProbeDialogs()
{
    std::printf("%s\n", DialogsAnswer().c_str());
    return 0;
}

// Ends when it can no longer write, the reader having gone.
int WatchDialogs()
{
    std::string last;
    for (;;)
    {
        const std::string answer = DialogsAnswer();
        if (answer != last)
        {
            if (std::printf("%s\n", answer.c_str()) < 0 || std::fflush(stdout) != 0)
            {
                return 0;
            }
            last = answer;
        }
        Sleep(kWatchIntervalMilliseconds);
    }
}

int ProbeForegroundWindow()
{
    const HWND window = GetForegroundWindow();
    return PrintAnswer(window, window == nullptr ? "" : CommonFields(window));
}
} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount == 2 && std::strcmp(arguments[1], "window") == 0)
    {
        return ProbeMainWindow();
    }
    if ((argumentCount == 2 || argumentCount == 3) && std::strcmp(arguments[1], "dialog") == 0)
    {
        return ProbeDialog(argumentCount == 3 ? arguments[2] : nullptr);
    }
    if (argumentCount == 2 && std::strcmp(arguments[1], "foreground") == 0)
    {
        return ProbeForegroundWindow();
    }
    if (argumentCount == 2 && std::strcmp(arguments[1], "dialogs") == 0)
    {
        return ProbeDialogs();
    }
    if (argumentCount == 2 && std::strcmp(arguments[1], "watch-dialogs") == 0)
    {
        return WatchDialogs();
    }
    std::fprintf(stderr, "usage: e2e_window_probe window | dialog [TITLE] | foreground | dialogs | watch-dialogs\n");
    return 2;
}
