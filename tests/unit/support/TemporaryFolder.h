#pragma once

// Files for the loaders to read, in a folder of their own; and a working directory taken for a
// while. Both use the real system (the fakes replace only the core's calls), so the integration
// tests use them too.
#include <windows.h>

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
        static unsigned folderNumber = 0;
        path = std::filesystem::temp_directory_path() /
               ("krv-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++folderNumber));
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string Path() const { return path.string(); }

    // The path of a file or folder in the folder, which need not exist.
    std::string PathOf(const std::string& name) const { return (path / name).string(); }

    // Makes a folder in the folder, and the folders above it.
    void AddFolder(const std::string& name) const { std::filesystem::create_directories(path / name); }

    // Writes the bytes exactly as given and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path / name, std::ios::binary | std::ios::trunc) << bytes;
        return PathOf(name);
    }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // A file of the given size that holds only zeros and takes no room on a disk that keeps
    // sparse files.
    std::string WriteZeros(const std::string& name, LONGLONG size) const
    {
        const std::string file = PathOf(name);
        HANDLE handle =
            CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = size;
        SetFilePointerEx(handle, end, nullptr, FILE_BEGIN);
        SetEndOfFile(handle);
        CloseHandle(handle);
        return file;
    }

private:
    std::filesystem::path path;
};

// Makes a folder the working directory, as the program runs beside its data/ folder, and goes
// back to the previous one when it ends.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string& folder)
    {
        entered = GetCurrentDirectoryA(sizeof(previous), previous) != 0 && SetCurrentDirectoryA(folder.c_str());
    }
    ~WorkingDirectory()
    {
        if (entered)
        {
            SetCurrentDirectoryA(previous);
        }
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    // Whether the folder became the working directory.
    bool Entered() const { return entered; }

private:
    char previous[MAX_PATH + 1] = {};
    bool entered = false;
};
