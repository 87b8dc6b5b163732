// krv_content: generates the program's meshes and effect files.
#include "Content.h"
#include "HelpOption.h"

#include "diagnostics/FailureTexts.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kHelp =
    "Usage: krv_content EFFECTS_DESCRIPTION OUTPUT_FOLDER\n"
    "       krv_content --help\n"
    "\n"
    "Writes torus.mesh, floor.mesh and transparentObject.mesh, made from the parameters in\n"
    "tools/content/ContentParameters.h, and the effect files that EFFECTS_DESCRIPTION describes\n"
    "(tools/content/effects.txt) into OUTPUT_FOLDER, which is made when it is not there.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the effects description is malformed, or a file cannot be read or written\n"
    "  2  usage error: not two arguments\n";

bool Generate(const std::string& descriptionPath, const std::string& folder, std::string& error)
{
    std::vector<std::uint8_t> description;
    if (!content::ReadWholeFile(descriptionPath, description, error))
    {
        return false;
    }
    std::vector<content::ContentFile> files;
    if (!content::GenerateMeshes(files, error))
    {
        return false;
    }
    if (!content::GenerateEffects(std::string(description.begin(), description.end()), files, error))
    {
        error = Quoted(descriptionPath) + ": " + error;
        return false;
    }
    if (!content::WriteContent(files, folder, error))
    {
        return false;
    }
    for (const content::ContentFile& file : files)
    {
        std::cout << folder << '/' << file.name << ": " << file.bytes.size() << " bytes\n";
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (PrintUsageIfAsked(arguments, kHelp))
    {
        return 0;
    }
    if (arguments.size() != 2)
    {
        return ReportUsageError("krv_content", "expected EFFECTS_DESCRIPTION and OUTPUT_FOLDER, but got " +
                                                   Counted(arguments.size(), "argument", "arguments"));
    }
    std::string error;
    try
    {
        if (Generate(arguments[0], arguments[1], error))
        {
            return 0;
        }
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    std::cerr << "krv_content: " << error << '\n';
    return 1;
}
