#pragma once

#include <ostream>
#include <string>

namespace krvmesh
{
// Where a long step reports how far it has come: a fraction from 0 to 1.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void Update(double fraction) noexcept = 0;
};

// A percentage on one line of a terminal ("\r<label> 42%"), rewritten only when the whole
// percentage grows. When disabled (stderr is not a terminal) it writes nothing, so logs and
// pipes see only the final summary that the commands print.
class Progress : public ProgressSink
{
public:
    Progress(std::ostream& stream, bool enabled, std::string label);

    // `fraction` from 0 to 1; values outside are clamped, and a smaller value than before is
    // ignored, so the line never goes backwards. Never throws.
    void Update(double fraction) noexcept override;

    // Shows 100% and ends the line, once; nothing when nothing was shown.
    void Finish() noexcept;

    // Ends a line that was shown without completing it, so that an error message that follows
    // starts on a line of its own.
    void Abandon() noexcept;

private:
    std::ostream& m_stream;
    bool m_enabled;
    std::string m_label;
    int m_shownPercent = -1;
    bool m_finished = false;
};
} // namespace krvmesh
