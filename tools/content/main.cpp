// krv_content: generates the program's meshes and effect files.
#include "Content.h"
#include "ContentParameters.h"
#include "HelpOption.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kHelp =
    "Usage: krv_content [--tessellation shipped|reference|coarse|coarse-hole] EFFECTS_DESCRIPTION OUTPUT_FOLDER\n"
    "       krv_content --help\n"
    "\n"
    "Writes torus.mesh, floor.mesh and transparentObject.mesh, made from the parameters in\n"
    "tools/content/ContentParameters.h, and the effect files that EFFECTS_DESCRIPTION describes\n"
    "(tools/content/effects.txt) into OUTPUT_FOLDER, which is made when it is not there.\n"
    "\n"
    "  --tessellation shipped      the content of data/ (the default)\n"
    "  --tessellation reference    the same shapes finely tessellated: the picture that the\n"
    "                              shipped content is measured against\n"
    "  --tessellation coarse       the same shapes with fewer triangles spread evenly, which\n"
    "                              pass from the start but not close up\n"
    "  --tessellation coarse-hole  the shipped content with the outline of the torus's hole\n"
    "                              let stray further, which does not pass close up\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the effects description is malformed, or a file cannot be read or written\n"
    "  2  usage error: not two arguments, or an unknown tessellation\n";

struct Tessellation
{
    const char* name;
    content::ContentShapes (*shapes)();
};

constexpr Tessellation kTessellations[] = {
    {"shipped", content::ShippedContent},
    {"reference", content::ReferenceContent},
    {"coarse", content::CoarseContent},
    {"coarse-hole", content::CoarseHoleContent},
};

bool Generate(const content::ContentShapes& shapes, const std::string& descriptionPath, const std::string& folder,
              std::string& error)
{
    std::vector<std::uint8_t> description;
    if (!content::ReadWholeFile(descriptionPath, description, error))
    {
        return false;
    }
    std::vector<content::ContentFile> files;
    if (!content::GenerateMeshes(shapes, files, error))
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

// Takes "--tessellation NAME" out of the arguments, wherever it stands; false for an unknown name.
bool TakeTessellationOption(std::vector<std::string>& arguments, content::ContentShapes& shapes, std::string& error)
{
    const auto option = std::find(arguments.begin(), arguments.end(), "--tessellation");
    if (option == arguments.end())
    {
        shapes = content::ShippedContent();
        return true;
    }
    const std::string name = option + 1 == arguments.end() ? "" : *(option + 1);
    for (const Tessellation& tessellation : kTessellations)
    {
        if (name == tessellation.name)
        {
            shapes = tessellation.shapes();
            arguments.erase(option, option + 2);
            return true;
        }
    }
    error = "--tessellation needs one of shipped, reference, coarse and coarse-hole, but got '" + name + "'";
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (PrintUsageIfAsked(arguments, kHelp))
    {
        return 0;
    }
    content::ContentShapes shapes;
    std::string error;
    if (!TakeTessellationOption(arguments, shapes, error))
    {
        return ReportUsageError("krv_content", error);
    }
    if (arguments.size() != 2)
    {
        return ReportUsageError("krv_content", "expected EFFECTS_DESCRIPTION and OUTPUT_FOLDER, but got " +
                                                   Counted(arguments.size(), "argument", "arguments"));
    }
    try
    {
        if (Generate(shapes, arguments[0], arguments[1], error))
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
