// krv_content: generates the program's meshes and effect files.
#include "Content.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kUsage = "usage: krv_content EFFECTS_DESCRIPTION OUTPUT_FOLDER\n"
                               "Writes torus.mesh, floor.mesh, transparentObject.mesh and the effect files that\n"
                               "EFFECTS_DESCRIPTION describes (tools/content/effects.txt) into OUTPUT_FOLDER.\n";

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
        error = descriptionPath + ": " + error;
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
    if (argc != 3)
    {
        std::cerr << kUsage;
        return 2;
    }
    std::string error;
    try
    {
        if (Generate(argv[1], argv[2], error))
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
