#pragma once

// What the shader-stage and effect tests share: a temporary folder for the files the loaders
// read, and the texts that the real system and GLU give for error codes.
#include "FakePlatform.h"
#include "support/SystemTexts.h"

#include <GL/glu.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        static int count = 0;
        path = std::filesystem::temp_directory_path() /
               ("krv-unit-effects-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The path of a file in the folder, which need not exist.
    std::string PathOf(const std::string& name) const { return (path / name).string(); }

    // Writes the bytes exactly as given and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return PathOf(name);
    }

private:
    std::filesystem::path path;
};

inline std::string GlErrorText(GLenum code)
{
    return reinterpret_cast<const char*>(gluErrorString(code));
}

inline std::vector<std::string> MessageBoxTexts()
{
    std::vector<std::string> texts;
    for (const fake::MessageBoxCall& box : fake::MessageBoxes())
    {
        texts.push_back(box.text);
    }
    return texts;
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
