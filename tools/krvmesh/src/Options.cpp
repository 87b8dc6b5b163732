/*
 * Turns the text of option values into numbers and colours within their permitted ranges. The
 * public parsers check both the form of the text and its range, and report a bad value as a usage
 * error that quotes the text. The caller's variable is assigned only after all checks have passed,
 * so a failed call leaves it as it was.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace krvmesh
{
namespace
{
// A decimal number, the whole text; "inf" and numbers too large for a double count as infinite.
bool ParseNumber(const std::string& text, double& value)
{
    // strtod skips leading white space and reads an empty text as 0 with nothing left over, so
    // both are refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // '1e-400' underflows to 0 and is raised to the smallest positive double, so ParseSize calls
    // it out of range, not zero; '-1e-400' keeps its minus sign and is refused as not greater than
    // 0.
    if (errno == ERANGE && value == 0.0 && !std::signbit(value))
    {
        value = std::numeric_limits<double>::denorm_min(); // too small for a double, but above 0
    }
    return end != nullptr && *end == '\0' && !std::isnan(value);
}

bool ParseComponent(const std::string& text, std::uint8_t& component)
{
    // Three digits at most keep the value at 999 or less, so the int below cannot overflow.
    if (text.empty() || text.size() > 3)
    {
        return false;
    }
    int value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > 255)
    {
        return false;
    }
    component = static_cast<std::uint8_t>(value);
    return true;
}
} // namespace

bool ParseColour(const std::string& text, MeshColour& colour, Failure& failure)
{
    // There is one part more than there are commas: '1,,2' gives an empty middle part, which
    // ParseComponent refuses.
    std::vector<std::string> parts(1);
    for (const char c : text)
    {
        if (c == ',')
        {
            parts.emplace_back();
        }
        else
        {
            parts.back() += c;
        }
    }
    // Starts as 255 throughout, so three parts leave the alpha at 255.
    MeshColour parsed;
    std::uint8_t* components[4] = {&parsed.r, &parsed.g, &parsed.b, &parsed.a};
    bool valid = parts.size() == 3 || parts.size() == 4;
    for (std::size_t i = 0; valid && i < parts.size(); ++i)
    {
        valid = ParseComponent(parts[i], *components[i]);
    }
    if (!valid)
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid colour '" + text + "': expected R,G,B or R,G,B,A, each an integer from 0 to 255");
    }
    colour = parsed;
    return true;
}

bool ParseSize(const std::string& text, double& size, Failure& failure)
{
    double value = 0.0;
    if (!ParseNumber(text, value) || !(value > 0.0))
    {
        return Fail(failure, ExitCode::Usage, "invalid size '" + text + "': expected a number greater than 0");
    }
    // The fitted positions are floats: a size outside their normal range would overflow them or
    // collapse the model into a point.
    if (!(value >= FLT_MIN && value <= FLT_MAX))
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid size '" + text + "': out of range: a size must lie between " +
                        std::string(kSmallestSizeText) + " and " + kLargestSizeText + " (what a float holds)");
    }
    size = value;
    return true;
}

bool ParseSeconds(const std::string& text, double& seconds, Failure& failure)
{
    double value = 0.0;
    if (!ParseNumber(text, value) || !(value > 0.0))
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid time limit '" + text + "': expected a number of seconds greater than 0");
    }
    // Infinity from 'inf' or '1e400' passes the first test and is stopped here.
    if (!(value <= kLongestTimeLimit))
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid time limit '" + text + "': out of range: at most " +
                        std::to_string(static_cast<long>(kLongestTimeLimit)) + " seconds");
    }
    seconds = value;
    return true;
}
bool ParseMebibytes(const std::string& text, std::uint64_t& mebibytes, Failure& failure)
{
    // all_of is true for an empty text, hence the first test. A sign is refused too, since stoull
    // would wrap '-1' to a huge number.
    const bool whole =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::size_t firstSignificant = text.find_first_not_of('0');
    if (!whole || firstSignificant == std::string::npos)
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid memory limit '" + text + "': expected a whole number of MiB greater than 0");
    }
    // Leading zeros go first, so that the length measures the value: '0000002048' becomes '2048'
    // and passes.
    const std::string significant = text.substr(firstSignificant);
    // Seven digits hold the largest limit; more could overflow the conversion.
    if (significant.size() > 7 || std::stoull(significant) > kLargestMemoryLimitMiB)
    {
        return Fail(failure, ExitCode::Usage,
                    "invalid memory limit '" + text + "': out of range: at most " +
                        std::to_string(kLargestMemoryLimitMiB) + " MiB");
    }
    mebibytes = std::stoull(significant);
    return true;
}
} // namespace krvmesh
