#pragma once

// The names and relative paths that Windows keeps as ordinary files: the rules for what the tools
// write on the build machine for the program to open on Windows, the names of the content files
// and the shader paths in an effect file, which the program hands to CreateFileA relative to its
// working directory. One text per rule. Standard C++ only.
//
// The effect file's writer (EffectData.h) does not apply them: it writes whatever the layout
// holds, so that tests can make the files the program must refuse or report; what is made to be
// shipped is checked here first.
#include <cstddef>
#include <string>

// Each rule, in the order the checks apply them.
enum class WindowsNameRule
{
    Valid,
    // A path that begins with / or with a drive ("C:"), which the program would not take from its
    // working directory.
    AbsolutePath,
    DrivePath,
    // An empty name, or an empty part of a path (two / in a row, or one at its end).
    Empty,
    // "." or "..": a folder, not a name in it.
    DotFolder,
    // More bytes than the 255 that Windows keeps in one name.
    TooLong,
    // A byte from 0 to 31.
    ControlCharacter,
    // A backslash, which Windows takes for a folder separator and the build machine for part of
    // a name: paths are written with /.
    Backslash,
    // One of < > : " / | ? *, which Windows refuses in a name.
    ReservedCharacter,
    // A byte from 0x80, which each system's ANSI code page reads as another character.
    NotAscii,
    // A dot or a space at the end, which Windows drops: "torus.mesh." is the file "torus.mesh".
    TrailingDotOrSpace,
    // A device's name, with any extension and in any case: CON, PRN, AUX, NUL, COM0 to COM9, LPT0
    // to LPT9, CONIN$ and CONOUT$.
    DeviceName,
};

struct WindowsNameCheckResult
{
    WindowsNameRule rule = WindowsNameRule::Valid;
    // The name, or the part of the path, that breaks the rule, and whether it is a part of a path
    // that has others.
    std::string part;
    bool isPartOfAPath = false;
    // The byte that breaks it (ControlCharacter, Backslash, ReservedCharacter, NotAscii,
    // TrailingDotOrSpace).
    unsigned char byte = 0;
};

// Whether Windows keeps `name` as the name of an ordinary file in a folder.
WindowsNameCheckResult CheckWindowsFileName(const std::string& name);

// Whether `path`, its parts joined by /, names an ordinary file below the working directory on
// Windows: relative, and each part a name that CheckWindowsFileName takes.
WindowsNameCheckResult CheckWindowsRelativePath(const std::string& path);

// A name or a path in double quotes, with each byte outside printable ASCII as \xHH, so that a
// message shows what it refuses: `"caf\xC3\xA9.effect"`.
std::string QuotedWindowsName(const std::string& name);

// The broken rule as a sentence whose subject is `what` (such as `the fragment path "a:b"`, quoted
// with QuotedWindowsName); empty for a valid name.
std::string WindowsNameProblemText(const std::string& what, const WindowsNameCheckResult& result);
