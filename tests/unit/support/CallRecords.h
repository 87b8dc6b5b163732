#pragma once

// What the tests read out of the fakes' records: the reports shown, and where calls stand in
// the order they were made.
#include "fake/FakePlatform.h"
#include "support/FakeHandles.h"
#include "support/SystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The texts of the message boxes shown, in order.
inline std::vector<std::string> MessageBoxTexts()
{
    std::vector<std::string> texts;
    for (const fake::MessageBoxCall& box : fake::MessageBoxes())
    {
        texts.push_back(box.text);
    }
    return texts;
}

// Each text reported once in the renderer's form, in order: the debugger output, then a plain
// box with no owner and no caption.
inline void ExpectRendererReports(const std::vector<std::string>& texts)
{
    EXPECT_THAT(fake::DebuggerOutput(), ::testing::ElementsAreArray(texts));
    const std::vector<fake::MessageBoxCall> boxes = fake::MessageBoxes();
    ASSERT_EQ(boxes.size(), texts.size());
    for (std::size_t index = 0; index < boxes.size(); ++index)
    {
        EXPECT_EQ(boxes[index].owner, 0);
        EXPECT_EQ(boxes[index].text, texts[index]);
        EXPECT_FALSE(boxes[index].caption.has_value());
        EXPECT_EQ(boxes[index].type, static_cast<UINT>(MB_OK));
    }
}

// The position of the first recorded call to a function at or after `from`, or the number of
// calls when there is none.
inline std::size_t IndexOfCall(const std::string& function, std::size_t from = 0)
{
    const std::vector<fake::Call>& calls = fake::Calls();
    for (std::size_t index = from; index < calls.size(); ++index)
    {
        if (calls[index].function == function)
        {
            return index;
        }
    }
    return calls.size();
}

// The names of the calls after the first call to a function.
inline std::vector<std::string> CallNamesAfter(const std::string& function)
{
    return fake::CallNamesFrom(std::min(IndexOfCall(function) + 1, fake::Calls().size()));
}

// The names of the calls from `from` up to the first call to `function` after it.
inline std::vector<std::string> CallNamesBetween(std::size_t from, const std::string& function)
{
    std::vector<std::string> names = fake::CallNamesFrom(from);
    names.resize(std::min(names.size(), IndexOfCall(function, from) - from));
    return names;
}

// Two lists of call names, one after the other.
inline std::vector<std::string> Concatenated(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The arguments of the rendering context's release calls recorded from `from` on: no context
// made current on the held device context, the held context deleted, the device context given
// back to the window it came from.
inline void ExpectReleaseArguments(std::size_t from)
{
    const std::vector<fake::Call>& calls = fake::Calls();
    for (std::size_t index = from; index < calls.size(); ++index)
    {
        const fake::Call& call = calls[index];
        if (call.function == "wglMakeCurrent")
        {
            EXPECT_EQ(call.Argument(0), Number(kDeviceContext));
            EXPECT_EQ(call.Argument(1), 0) << "no context is current any more";
        }
        else if (call.function == "wglDeleteContext")
        {
            EXPECT_EQ(call.Argument(0), Number(kRenderingContext));
        }
        else if (call.function == "ReleaseDC")
        {
            EXPECT_EQ(call.Argument(0), Number(kWindow));
            EXPECT_EQ(call.Argument(1), Number(kDeviceContext));
        }
    }
}
