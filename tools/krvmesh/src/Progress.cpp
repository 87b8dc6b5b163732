/*
 * Writes a growing percentage over itself on one line of a stream. The last percentage shown is
 * the shared state: below zero means that no line was begun, so neither Finish nor Abandon has one
 * to end.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

namespace krvmesh
{
Progress::Progress(std::ostream& stream, bool enabled, std::string label)
    : m_stream(stream), m_enabled(enabled), m_label(std::move(label))
{
}

void Progress::Update(double fraction) noexcept
{
    if (!m_enabled || m_finished || std::isnan(fraction))
    {
        return;
    }
    // Rounds down, so 0.999 shows 99% and 100% waits for 1.0.
    const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
    if (percent <= m_shownPercent)
    {
        return;
    }
    m_shownPercent = percent;
    try
    {
        m_stream << '\r' << m_label << ' ' << percent << '%' << std::flush;
    }
    catch (...)
    {
        m_enabled = false; // a stream that throws gets no further progress
    }
}

void Progress::Finish() noexcept
{
    if (!m_enabled || m_finished || m_shownPercent < 0)
    {
        return;
    }
    // Must precede Abandon, which sets m_finished and so silences Update.
    Update(1.0);
    Abandon();
}

void Progress::Abandon() noexcept
{
    if (!m_enabled || m_finished || m_shownPercent < 0)
    {
        return;
    }
    m_finished = true;
    try
    {
        m_stream << '\n' << std::flush;
    }
    catch (...)
    {
        m_enabled = false;
    }
}
} // namespace krvmesh
