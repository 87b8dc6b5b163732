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

std::string OnLine(int lineNumber, const std::string& problem)
{
    return "line " + std::to_string(lineNumber) + ": " + problem;
}

bool ParseRenderStates(const std::string& value, std::uint8_t& states, std::string& problem)
{
    states = 0;
    if (value == "none")
    {
        return true;
    }
    const char* const kMissingName = "a render-state name is missing (write none for no render state)";
    if (value.empty() || value.back() == '|')
    {
        problem = kMissingName;
        return false;
    }
    std::istringstream names(value);
    std::string name;
    while (std::getline(names, name, '|'))
    {
        name = Trimmed(name);
        if (name.empty())
        {
            problem = kMissingName;
            return false;
        }
        const auto known = std::find_if(std::begin(kRenderStateNames), std::end(kRenderStateNames),
                                        [&name](const RenderStateName& state) { return name == state.name; });
        if (known == std::end(kRenderStateNames))
        {
            problem =
                "unknown render state \"" + name +
                "\" (expected none, or AlphaTransparency, DepthTesting, DepthWriting and FaceCulling joined by |)";
            return false;
        }
        if ((states & known->state) != 0)
        {
            problem = "the render state " + name + " is named twice";
            return false;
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

bool CheckComplete(const Block& block, std::string& error)
{
    const char* missing = !block.hasFragment ? "fragment"
                          : !block.hasVertex ? "vertex"
                          : !block.hasStates ? "states"
                                             : nullptr;
    if (missing != nullptr)
    {
        error = OnLine(block.firstLine, "[" + block.effect.fileName + "] has no " + missing + " line");
        return false;
    }
    return true;
}

bool ReadPath(const std::string& key, const std::string& value, bool& seen, std::string& path, std::string& problem)
{
    if (seen)
    {
        problem = "a second " + key + " line in the same block";
        return false;
    }
    // The program opens the path on Windows, from its working directory.
    const WindowsNameCheckResult check = CheckWindowsRelativePath(value);
    if (check.rule != WindowsNameRule::Valid)
    {
        problem = WindowsNameProblemText("the " + key + " path " + QuotedWindowsName(value), check);
        return false;
    }
    seen = true;
    path = value;
    return true;
}

bool ReadSetting(const std::string& key, const std::string& value, Block& block, std::string& problem)
{
    if (key == "fragment")
    {
        return ReadPath(key, value, block.hasFragment, block.effect.fragmentPath, problem);
    }
    if (key == "vertex")
    {
        return ReadPath(key, value, block.hasVertex, block.effect.vertexPath, problem);
    }
    if (key == "states")
    {
        if (block.hasStates)
        {
            problem = "a second states line in the same block";
            return false;
        }
        block.hasStates = true;
        return ParseRenderStates(value, block.effect.renderStates, problem);
    }
    problem = "unknown key \"" + key + "\" (expected fragment, vertex or states)";
    return false;
}

bool StartBlock(const std::string& line, int lineNumber, const std::vector<EffectDescription>& done, Block& block,
                std::string& error)
{
    if (line.back() != ']')
    {
        error = OnLine(lineNumber, "a block's file name must be closed with ]");
        return false;
    }
    block = Block();
    block.firstLine = lineNumber;
    block.effect.fileName = Trimmed(line.substr(1, line.size() - 2));
    // The file goes into the output folder under this name, and the content is shipped to Windows.
    const WindowsNameCheckResult check = CheckWindowsFileName(block.effect.fileName);
    if (check.rule != WindowsNameRule::Valid)
    {
        error =
            OnLine(lineNumber,
                   WindowsNameProblemText("the effect file name " + QuotedWindowsName(block.effect.fileName), check));
        return false;
    }
    const bool repeated =
        std::any_of(done.begin(), done.end(),
                    [&block](const EffectDescription& effect) { return effect.fileName == block.effect.fileName; });
    if (repeated)
    {
        error = OnLine(lineNumber, "the effect file " + block.effect.fileName + " is described twice");
        return false;
    }
    return true;
}
} // namespace

bool ParseEffectDescriptions(const std::string& text, std::vector<EffectDescription>& effects, std::string& error)
{
    std::vector<EffectDescription> parsed;
    Block block;
    bool inBlock = false;
    std::istringstream lines(text);
    std::string rawLine;
    for (int lineNumber = 1; std::getline(lines, rawLine); ++lineNumber)
    {
        const std::string line = Trimmed(rawLine);
        if (line.empty() || line.front() == '#')
        {
            continue;
        }
        if (line.front() == '[')
        {
            if (inBlock)
            {
                if (!CheckComplete(block, error))
                {
                    return false;
                }
                parsed.push_back(block.effect);
            }
            if (!StartBlock(line, lineNumber, parsed, block, error))
            {
                return false;
            }
            inBlock = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            error = OnLine(lineNumber, "expected [file name] or key = value");
            return false;
        }
        if (!inBlock)
        {
            error = OnLine(lineNumber, "a setting before the first [file name]");
            return false;
        }
        std::string problem;
        if (!ReadSetting(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), block, problem))
        {
            error = OnLine(lineNumber, problem);
            return false;
        }
    }
    if (inBlock)
    {
        if (!CheckComplete(block, error))
        {
            return false;
        }
        parsed.push_back(block.effect);
    }
    if (parsed.empty())
    {
        error = "the description names no effect file";
        return false;
    }
    effects = std::move(parsed);
    return true;
}

bool EncodeEffect(const EffectDescription& effect, std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (!EncodeEffectFile({effect.fragmentPath, effect.vertexPath, effect.renderStates}, bytes))
    {
        error = "a shader path holds a NUL byte, which would end it in the effect file";
        return false;
    }
    return true;
}

bool DecodeEffect(const std::vector<std::uint8_t>& bytes, EffectDescription& effect, std::string& error)
{
    EffectData decoded;
    if (!DecodeEffectFile(bytes.data(), bytes.size(), decoded, nullptr))
    {
        error = "the effect file does not hold two NUL-terminated paths followed by the render-state byte";
        return false;
    }
    effect.fileName.clear();
    effect.fragmentPath = std::move(decoded.fragmentPath);
    effect.vertexPath = std::move(decoded.vertexPath);
    effect.renderStates = decoded.renderStates;
    return true;
}
} // namespace content
