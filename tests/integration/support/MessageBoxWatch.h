#pragma once

// Closes every message box that the code under test shows while a watch exists, and keeps
// its text: a report then fails the test that made it instead of waiting for a person.
#include <string>
#include <vector>

class MessageBoxWatch
{
public:
    MessageBoxWatch();
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

    // The texts of the boxes closed since this watch started, in order.
    const std::vector<std::string>& Texts() const;
};
