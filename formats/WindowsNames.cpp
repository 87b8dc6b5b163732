/*
 * Decides whether Windows would keep a name or a relative path as an ordinary file, and words the
 * rule that is broken. A path is first refused if it is absolute or starts with a drive, then
 * split at each slash, and its parts go one by one through the check for a single name. The first
 * broken rule ends the check and is returned with the offending part and, for some rules, the
 * byte. The problem text is built from that result alone, so the checks must fill in what its
 * sentence quotes. No state is kept between calls.
 */
#include "formats/WindowsNames.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace
{
constexpr std::size_t kLongestName = 255;
constexpr const char* kReservedCharacters = "<>:\"/|?*";
// In upper case because SameIgnoringCase raises only its first argument. The COM and LPT names are
// matched apart, since they need a digit.
constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

// Changes ASCII letters only and, unlike toupper, does not depend on the locale.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `upper` must already be in upper case. The sizes are compared first because std::equal reads as
// many characters from `upper` as `text` has.
bool SameIgnoringCase(const std::string& text, const std::string& upper)
{
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) { return Upper(a) == b; });
}

// Windows takes a device's name before the first dot, with spaces before the dot dropped, for the
// device. NOTE: it also takes COM and LPT with the superscript digits of ISO 8859-1 (1, 2 and 3)
// for the same devices; those bytes are not ASCII, which the NotAscii rule refuses first.
bool IsDeviceName(const std::string& name)
{
    // "nul .txt" gives the stem "nul ", then "nul", which matches NUL. A name without a dot is
    // taken whole.
    std::string stem = name.substr(0, name.find('.'));
    // For a stem that is empty or all spaces, find_last_not_of returns npos, and npos + 1 is 0, so
    // the whole stem is erased.
    stem.erase(stem.find_last_not_of(' ') + 1);
    if (std::any_of(std::begin(kDevices), std::end(kDevices),
                    [&stem](const char* device) { return SameIgnoringCase(stem, device); }))
    {
        return true;
    }
    // The size test comes first so that stem[3] exists. "com1.txt" is a device, but "COM" and
    // "COM10" are not.
    return stem.size() == 4 &&
           (SameIgnoringCase(stem.substr(0, 3), "COM") || SameIgnoringCase(stem.substr(0, 3), "LPT")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

WindowsNameCheckResult Broken(WindowsNameRule rule, const std::string& part, unsigned char byte = 0)
{
    WindowsNameCheckResult result;
    result.rule = rule;
    result.part = part;
    result.byte = byte;
    return result;
}

// Takes an unsigned byte, since with a signed char the values from 0x80 would be negative and pass
// for control characters.
WindowsNameRule RuleOfByte(unsigned char byte)
{
    if (byte < 0x20)
    {
        return WindowsNameRule::ControlCharacter;
    }
    if (byte == '\\')
    {
        return WindowsNameRule::Backslash;
    }
    if (std::string(kReservedCharacters).find(static_cast<char>(byte)) != std::string::npos)
    {
        return WindowsNameRule::ReservedCharacter;
    }
    return byte >= 0x80 ? WindowsNameRule::NotAscii : WindowsNameRule::Valid;
}

std::string ByteText(unsigned char byte)
{
    // The text takes four characters and the terminating NUL, so 8 bytes are enough.
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}
} // namespace

std::string QuotedWindowsName(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // 0x7F (DEL) is escaped too, being outside the printable range.
        quoted += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : ByteText(byte);
    }
    return quoted + "\"";
}

// The order matters: the empty name goes first because back() needs a character, and "." and ".."
// go before the trailing-dot rule, which would otherwise claim them.
WindowsNameCheckResult CheckWindowsFileName(const std::string& name)
{
    if (name.empty())
    {
        return Broken(WindowsNameRule::Empty, name);
    }
    if (name == "." || name == "..")
    {
        return Broken(WindowsNameRule::DotFolder, name);
    }
    if (name.size() > kLongestName)
    {
        return Broken(WindowsNameRule::TooLong, name);
    }
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        const WindowsNameRule rule = RuleOfByte(byte);
        if (rule != WindowsNameRule::Valid)
        {
            return Broken(rule, name, byte);
        }
    }
    if (name.back() == '.' || name.back() == ' ')
    {
        return Broken(WindowsNameRule::TrailingDotOrSpace, name, static_cast<unsigned char>(name.back()));
    }
    if (IsDeviceName(name))
    {
        return Broken(WindowsNameRule::DeviceName, name);
    }
    return WindowsNameCheckResult();
}

WindowsNameCheckResult CheckWindowsRelativePath(const std::string& path)
{
    // An empty path skips this test and the next, and is refused in the loop as a single empty
    // part.
    if (!path.empty() && path[0] == '/')
    {
        return Broken(WindowsNameRule::AbsolutePath, path);
    }
    // Only a letter before the colon makes a drive: "C:a" is reported as "C:", while "1:a" goes on
    // to the loop and fails for its reserved colon.
    if (path.size() >= 2 && path[1] == ':' && Upper(path[0]) >= 'A' && Upper(path[0]) <= 'Z')
    {
        return Broken(WindowsNameRule::DrivePath, path.substr(0, 2));
    }
    // "data//a" yields "data" and then an empty part, which is refused. In "data/" the last start
    // equals the path's size, where substr still returns an empty string instead of throwing, so
    // the closing slash is caught as well.
    for (std::size_t start = 0;;)
    {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        WindowsNameCheckResult result = CheckWindowsFileName(part);
        if (result.rule != WindowsNameRule::Valid)
        {
            // A part equals the whole path only when there is no slash, and then the message need
            // not single it out.
            result.isPartOfAPath = part != path;
            return result;
        }
        if (end == std::string::npos)
        {
            return result;
        }
        start = end + 1;
    }
}

std::string WindowsNameProblemText(const std::string& what, const WindowsNameCheckResult& result)
{
    // For "a/nul" the sentence runs: has the part "nul", which is a device. The absolute and drive
    // cases use `what` directly, because they concern the path as a whole.
    const std::string subject =
        result.isPartOfAPath ? what + " has the part " + QuotedWindowsName(result.part) + ", which" : what;
    switch (result.rule)
    {
    case WindowsNameRule::Valid:
        return std::string();
    case WindowsNameRule::AbsolutePath:
        return what + " begins with /, but the program opens it from its working directory: write it relative to that";
    case WindowsNameRule::DrivePath:
        return what + " begins with the drive " + QuotedWindowsName(result.part) +
               ", but the program opens it from its working directory: write it relative to that";
    case WindowsNameRule::Empty:
        return result.isPartOfAPath ? what + " has an empty part (two / in a row, or one at its end)"
                                    : what + " is empty";
    case WindowsNameRule::DotFolder:
        return subject + " is \".\" or \"..\", which Windows takes for a folder, not for a name in it";
    case WindowsNameRule::TooLong:
        return subject + " is longer than the " + std::to_string(kLongestName) + " bytes that Windows keeps in a name";
    case WindowsNameRule::ControlCharacter:
        return subject + " holds the control character " + ByteText(result.byte) +
               ", which Windows does not allow in a name";
    case WindowsNameRule::Backslash:
        return subject +
               " holds a backslash, which Windows takes for a folder separator and the build machine for part of a "
               "name: write / between folders";
    case WindowsNameRule::ReservedCharacter:
        return subject + " holds '" + std::string(1, static_cast<char>(result.byte)) +
               "', which Windows does not allow in a name (nor any of < > : \" / | ? * and the backslash)";
    case WindowsNameRule::NotAscii:
        return subject + " holds the byte " + ByteText(result.byte) +
               ", which is not ASCII: each system's code page reads it as another character, so Windows would "
               "not find the name that was written";
    case WindowsNameRule::TrailingDotOrSpace:
    {
        std::string kept = result.part;
        // Strips the whole run of dots and spaces, not just the last one: "a. ." leaves "a". A
        // name such as "..." leaves nothing, and the suggestion is then omitted.
        kept.erase(kept.find_last_not_of(". ") + 1);
        return subject + " ends in " + (result.byte == '.' ? "a dot" : "a space") +
               ", which Windows drops from a name" + (kept.empty() ? "" : ": it would be " + QuotedWindowsName(kept));
    }
    case WindowsNameRule::DeviceName:
        return subject +
               " is a device on Windows, which takes CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$ and "
               "CONOUT$, with any extension and in any case, for devices, not files";
    }
    return what + " breaks a rule that this tool does not know";
}
