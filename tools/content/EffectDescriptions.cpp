/*
 * Parses the text that describes the effect files: blocks headed by a bracketed file name, each
 * with a fragment, a vertex and a states setting. The text is read line by line into one current
 * block, which is checked for completeness and stored when the next header or the end of the text
 * closes it. The first mistake ends the parse with a message that starts with its line number. The
 * caller's list is assigned only after the whole text has passed, so a failed parse leaves it as
 * it was.
 */
#include "EffectDescriptions.h"

#include "formats/WindowsNames.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

namespace content
{
namespace
{
// Carriage returns count as blanks, so text with Windows line endings parses the same:
// std::getline removes only the line feed. Text of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& text)
{
    const char* const kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Every mistake in the description is the user's: ExitCode::InvalidInput, with its line.
bool FailOnLine(Failure& failure, int lineNumber, const std::string& problem)
{
    return Fail(failure, ExitCode::InvalidInput, "line " + std::to_string(lineNumber) + ": " + problem);
}

// Expects a trimmed value. The word none counts only when it stands alone: in "none|DepthTesting"
// it is looked up as a state name and refused as unknown.
bool ParseRenderStates(const std::string& value, int lineNumber, std::uint8_t& states, Failure& failure)
{
    states = 0;
    if (value == "none")
    {
        return true;
    }
    const char* const kMissingName = "a render-state name is missing (write none for no render state)";
    // The end is checked here because std::getline yields no empty last piece: "DepthTesting|"
    // would give one name and pass. An empty piece at the front or in the middle, as in
    // "|DepthTesting", does reach the loop and is refused there.
    if (value.empty() || value.back() == '|')
    {
        return FailOnLine(failure, lineNumber, kMissingName);
    }
    std::istringstream names(value);
    std::string name;
    while (std::getline(names, name, '|'))
    {
        name = Trimmed(name);
        if (name.empty())
        {
            return FailOnLine(failure, lineNumber, kMissingName);
        }
        const auto known = std::find_if(std::begin(kRenderStateNames), std::end(kRenderStateNames),
                                        [&name](const RenderStateName& state) { return name == state.name; });
        if (known == std::end(kRenderStateNames))
        {
            return FailOnLine(
                failure, lineNumber,
                "unknown render state \"" + name +
                    "\" (expected none, or AlphaTransparency, DepthTesting, DepthWriting and FaceCulling joined by |)");
        }
        // A bit that is set already means a repeated name; joining it again would change nothing
        // and hide the slip.
        if ((states & known->state) != 0)
        {
            return FailOnLine(failure, lineNumber, "the render state " + name + " is named twice");
        }
        states = static_cast<std::uint8_t>(states | known->state);
    }
    return true;
}

// One bracketed block while it is being read.
struct Block
{
    EffectDescription effect;
    int firstLine = 0;
    bool hasFragment = false;
    bool hasVertex = false;
    bool hasStates = false;
};

bool CheckComplete(const Block& block, Failure& failure)
{
    const char* missing = !block.hasFragment ? "fragment"
                          : !block.hasVertex ? "vertex"
                          : !block.hasStates ? "states"
                                             : nullptr;
    if (missing != nullptr)
    {
        return FailOnLine(failure, block.firstLine, "[" + block.effect.fileName + "] has no " + missing + " line");
    }
    return true;
}

// Here seen and path refer to the current block's members for this key. Both are set only once the
// path has passed the check, and a second line for the key is refused before its path is looked
// at.
bool ReadPath(const std::string& key, const std::string& value, int lineNumber, bool& seen, std::string& path,
              Failure& failure)
{
    if (seen)
    {
        return FailOnLine(failure, lineNumber, "a second " + key + " line in the same block");
    }
    // The program opens the path on Windows, from its working directory.
    const WindowsNameCheckResult check = CheckWindowsRelativePath(value);
    if (check.rule != WindowsNameRule::Valid)
    {
        return FailOnLine(failure, lineNumber,
                          WindowsNameProblemText("the " + key + " path " + QuotedWindowsName(value), check));
    }
    seen = true;
    path = value;
    return true;
}

// Settings may come in any order within a block; the flags set here are what CheckComplete reads
// when the block closes. Keys are matched exactly, so "Vertex" is unknown.
bool ReadSetting(const std::string& key, const std::string& value, int lineNumber, Block& block, Failure& failure)
{
    if (key == "fragment")
    {
        return ReadPath(key, value, lineNumber, block.hasFragment, block.effect.data.fragmentPath, failure);
    }
    if (key == "vertex")
    {
        return ReadPath(key, value, lineNumber, block.hasVertex, block.effect.data.vertexPath, failure);
    }
    if (key == "states")
    {
        if (block.hasStates)
        {
            return FailOnLine(failure, lineNumber, "a second states line in the same block");
        }
        block.hasStates = true;
        return ParseRenderStates(value, lineNumber, block.effect.data.renderStates, failure);
    }
    return FailOnLine(failure, lineNumber, "unknown key \"" + key + "\" (expected fragment, vertex or states)");
}

// Expects a trimmed line that starts with [, and the finished blocks in done, the one just before
// included, or a repeat of its name would be missed.
bool StartBlock(const std::string& line, int lineNumber, const std::vector<EffectDescription>& done, Block& block,
                Failure& failure)
{
    // A lone "[" fails here too, so past this point the line has at least two characters and
    // size() - 2 below cannot wrap around.
    if (line.back() != ']')
    {
        return FailOnLine(failure, lineNumber, "a block's file name must be closed with ]");
    }
    // Clears the paths, states and flags of the block before; otherwise its settings would count
    // as given in this one.
    block = Block();
    block.firstLine = lineNumber;
    block.effect.fileName = Trimmed(line.substr(1, line.size() - 2));
    // The file goes into the output folder under this name, and the content is shipped to Windows.
    const WindowsNameCheckResult check = CheckWindowsFileName(block.effect.fileName);
    if (check.rule != WindowsNameRule::Valid)
    {
        return FailOnLine(
            failure, lineNumber,
            WindowsNameProblemText("the effect file name " + QuotedWindowsName(block.effect.fileName), check));
    }
    // Compares exactly: names that differ only in case pass here and are refused by
    // GenerateEffects, which compares every file of the content.
    const bool repeated =
        std::any_of(done.begin(), done.end(),
                    [&block](const EffectDescription& effect) { return effect.fileName == block.effect.fileName; });
    if (repeated)
    {
        return FailOnLine(failure, lineNumber,
                          "the effect file " + QuotedWindowsName(block.effect.fileName) + " is described twice");
    }
    return true;
}
} // namespace

bool ParseEffectDescriptions(const std::string& text, std::vector<EffectDescription>& effects, Failure& failure)
{
    std::vector<EffectDescription> parsed;
    Block block;
    bool inBlock = false;
    std::istringstream lines(text);
    std::string rawLine;
    // The count advances on skipped lines too, so the numbers in messages match the text as an
    // editor shows it.
    for (int lineNumber = 1; std::getline(lines, rawLine); ++lineNumber)
    {
        const std::string line = Trimmed(rawLine);
        // A # starts a comment only as the line's first character after blanks; further on it
        // belongs to the name or value.
        if (line.empty() || line.front() == '#')
        {
            continue;
        }
        if (line.front() == '[')
        {
            // The block before is checked and stored before StartBlock overwrites it.
            if (inBlock)
            {
                if (!CheckComplete(block, failure))
                {
                    return false;
                }
                parsed.push_back(block.effect);
            }
            if (!StartBlock(line, lineNumber, parsed, block, failure))
            {
                return false;
            }
            inBlock = true;
            continue;
        }
        // Headers are handled above, so an = inside a bracketed name never gets here. The line
        // splits at its first =, and later ones stay in the value: "vertex = a=b" gives the path
        // "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            return FailOnLine(failure, lineNumber, "expected [file name] or key = value");
        }
        if (!inBlock)
        {
            return FailOnLine(failure, lineNumber, "a setting before the first [file name]");
        }
        if (!ReadSetting(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), lineNumber, block, failure))
        {
            return false;
        }
    }
    // No header follows the last block, so it is closed here; without this it would be lost.
    if (inBlock)
    {
        if (!CheckComplete(block, failure))
        {
            return false;
        }
        parsed.push_back(block.effect);
    }
    // Text that is empty or holds only blank lines and comments ends up here, with no line to
    // blame.
    if (parsed.empty())
    {
        return Fail(failure, ExitCode::InvalidInput, "the description names no effect file");
    }
    effects = std::move(parsed);
    return true;
}
} // namespace content
