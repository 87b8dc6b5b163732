/*
 * Keeps the one record that the recording fakes share: the calls made, the scripts waiting under
 * each function name, and the simulated Windows, OpenGL and heap state. A fake passes its call to
 * Enter, which stores it and takes one entry from each list scripted for that name; tests fill
 * those lists through On and read the record back through Calls and the functions built on it. The
 * record lives as long as the program, so Reset has to run between tests. The scope depth is kept
 * apart from the record, and Reset leaves it alone.
 */
#include "fake/FakeRecorder.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace fake
{
namespace
{
struct Recorder
{
    std::vector<Call> calls;
    std::map<std::string, Script> scripts;
    WindowsState windows;
    OpenGlState openGl;
    HeapState heap;
};

Recorder& TheRecorder()
{
    // Built on first use, so that a fake called while static objects are being built still finds
    // it.
    static Recorder recorder;
    return recorder;
}

// How many fakes are running their own code; a plain integer, since operator new asks for it
// also while static objects are being built.
int g_fakeScopeDepth = 0;

template <typename Value> std::deque<Value>& Append(std::deque<Value>& list, std::initializer_list<Value> values)
{
    list.insert(list.end(), values.begin(), values.end());
    return list;
}
} // namespace

FakeScope::FakeScope()
{
    ++g_fakeScopeDepth;
}

FakeScope::~FakeScope()
{
    --g_fakeScopeDepth;
}

bool FakeScope::IsOpen()
{
    return g_fakeScopeDepth > 0;
}

// Saves the whole depth instead of lowering it by one, since fakes can nest: at depth 2 the
// program's code still runs at 0, and the destructor puts 2 back.
ProgramScope::ProgramScope() : liftedDepth(g_fakeScopeDepth)
{
    g_fakeScopeDepth = 0;
}

ProgramScope::~ProgramScope()
{
    g_fakeScopeDepth = liftedDepth;
}

double Call::Argument(std::size_t index) const
{
    return arguments.at(index);
}

std::string Call::Text(std::size_t index) const
{
    const std::optional<std::string>& text = texts.at(index);
    return text ? *text : std::string("<null>");
}

Script& Script::Returns(std::initializer_list<double> values)
{
    Append(results, values);
    return *this;
}

Script& Script::SetsLastError(std::initializer_list<DWORD> codes)
{
    Append(lastErrors, codes);
    return *this;
}

Script& Script::RaisesGlError(std::initializer_list<GLenum> codes)
{
    Append(glErrors, codes);
    return *this;
}

Script& Script::Fails(double failureResult, DWORD lastError)
{
    // The two lists are separate, so result and code reach the same call only if both lists were
    // equally long before: after Returns({1}), the code goes with the 1.
    results.push_back(failureResult);
    lastErrors.push_back(lastError);
    return *this;
}

Script& Script::ThenRuns(std::function<void()> action)
{
    actions.push_back(std::move(action));
    return *this;
}

void Reset()
{
    Recorder& recorder = TheRecorder();
    recorder.calls.clear();
    recorder.scripts.clear();
    recorder.windows = WindowsState{};
    recorder.openGl = OpenGlState{};
    recorder.heap = HeapState{};
    SetLastError(0);
}

Script& On(const std::string& function)
{
    // Creates an empty script for a new name. The reference stays valid while other names are
    // added, but not past Reset.
    return TheRecorder().scripts[function];
}

const std::vector<Call>& Calls()
{
    return TheRecorder().calls;
}

std::vector<std::string> CallNamesFrom(std::size_t from)
{
    std::vector<std::string> names;
    const std::vector<Call>& calls = Calls();
    for (std::size_t index = from; index < calls.size(); ++index)
    {
        names.push_back(calls[index].function);
    }
    return names;
}

std::vector<std::string> CallNames()
{
    return CallNamesFrom(0);
}

std::vector<Call> CallsTo(const std::string& function)
{
    std::vector<Call> matching;
    for (const Call& call : Calls())
    {
        if (call.function == function)
        {
            matching.push_back(call);
        }
    }
    return matching;
}

std::size_t CountOf(const std::string& function)
{
    return CallsTo(function).size();
}

std::vector<std::string> DebuggerOutput()
{
    std::vector<std::string> texts;
    for (const Call& call : CallsTo("OutputDebugStringA"))
    {
        texts.push_back(call.Text(0));
    }
    return texts;
}

std::vector<MessageBoxCall> MessageBoxes()
{
    std::vector<MessageBoxCall> boxes;
    for (const Call& call : CallsTo("MessageBoxA"))
    {
        // A null text becomes "<null>" here, while a null caption stays nullopt.
        boxes.push_back(
            MessageBoxCall{call.Argument(0), call.Text(0), call.texts.at(1), static_cast<UINT>(call.Argument(3))});
    }
    return boxes;
}

WindowsState& Windows()
{
    return TheRecorder().windows;
}

OpenGlState& OpenGl()
{
    return TheRecorder().openGl;
}

HeapState& Heap()
{
    return TheRecorder().heap;
}

double Address(const void* pointer)
{
    // A double holds whole numbers exactly up to 2^53, which covers user-mode addresses on 64-bit
    // Windows.
    return static_cast<double>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::optional<std::string> TextOrNull(const char* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<double> Enter(Call call)
{
    Recorder& recorder = TheRecorder();
    // Copied first, because the move below leaves the call's own name unspecified.
    const std::string function = call.function;
    recorder.calls.push_back(std::move(call));

    auto found = recorder.scripts.find(function);
    if (found == recorder.scripts.end())
    {
        return std::nullopt;
    }
    Script& script = found->second;
    if (!script.glErrors.empty())
    {
        const GLenum code = script.glErrors.front();
        script.glErrors.pop_front();
        // A scripted 0 uses up its turn without raising anything, and a code that is still pending
        // is not replaced.
        if (code != 0 && recorder.openGl.pendingError == 0)
        {
            recorder.openGl.pendingError = code;
        }
    }
    if (!script.lastErrors.empty())
    {
        SetLastError(script.lastErrors.front());
        script.lastErrors.pop_front();
    }
    std::optional<double> result;
    if (!script.results.empty())
    {
        result = script.results.front();
        script.results.pop_front();
    }
    // The action leaves the list before it runs, so it may call this same fake or script it again
    // without running twice. This call's result is already taken by then, so whatever the action
    // scripts serves later calls.
    if (!script.actions.empty())
    {
        const std::function<void()> action = std::move(script.actions.front());
        script.actions.pop_front();
        action();
    }
    return result;
}
} // namespace fake
