/*
 * Turns a tool's arguments into operands and named options in two passes. The first looks for a
 * request for help ahead of "--" and, if there is one, ends the parse. The second walks from left
 * to right and checks each option against the caller's definitions before storing it. An error
 * ends the walk, so the result then holds just what came before it.
 */
#include "OptionParsing.h"

#include <algorithm>

namespace
{
const OptionDefinition* FindDefinition(const std::vector<OptionDefinition>& definitions, const std::string& name)
{
    for (const OptionDefinition& definition : definitions)
    {
        if (name == definition.name)
        {
            return &definition;
        }
    }
    return nullptr;
}

bool IsHelp(const std::string& argument)
{
    return argument == "-h" || argument == "--help";
}

// "-", "-5", "-0.25,1": operands, though they begin with a dash.
bool IsOperand(const std::string& argument)
{
    // The size test settles "" and "-" as operands before argument[1] is looked at.
    return argument.size() < 2 || argument[0] != '-' || (argument[1] >= '0' && argument[1] <= '9') ||
           argument[1] == '.';
}
} // namespace

bool ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& definitions,
                    ParsedArguments& parsed, Failure& failure)
{
    parsed = ParsedArguments();
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    if (std::any_of(arguments.begin(), optionsEnd, IsHelp))
    {
        parsed.helpAsked = true;
        return true;
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // Once "--" was seen, everything is an operand, a second "--" included.
        if (optionsEnded || IsOperand(argument))
        {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Without a '=', find gives npos and substr takes the whole argument.
        const std::string name = argument.substr(0, equals);
        const OptionDefinition* definition = FindDefinition(definitions, name);
        if (definition == nullptr)
        {
            return Fail(failure, ExitCode::Usage, "unknown option '" + name + "'");
        }
        // Options without a value are stored too, as "", so their repeats are caught here as well.
        if (parsed.Has(name))
        {
            return Fail(failure, ExitCode::Usage, "option '" + name + "' is given more than once");
        }
        std::string value;
        if (definition->takesValue)
        {
            if (equals != std::string::npos)
            {
                // Split at the first '=' alone: "--name=a=b" gives "a=b", and "--name=" an empty
                // value.
                value = argument.substr(equals + 1);
            }
            else if (i + 1 < arguments.size())
            {
                // The next argument is the value even if it begins with a dash; ++i keeps the loop
                // from parsing it again.
                value = arguments[++i];
            }
            else
            {
                return Fail(failure, ExitCode::Usage, "option '" + name + "' needs a value");
            }
        }
        else if (equals != std::string::npos)
        {
            return Fail(failure, ExitCode::Usage, "option '" + name + "' takes no value");
        }
        parsed.options[name] = value;
    }
    return true;
}

bool FailOnOperandCount(Failure& failure, const std::string& expected, std::size_t count)
{
    return Fail(failure, ExitCode::Usage,
                "expected " + expected + ", but got " + Counted(count, "argument", "arguments"));
}
