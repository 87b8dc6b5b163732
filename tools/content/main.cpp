// krv_content: generates the program's meshes and effect files.
#include "Content.h"
#include "ContentParameters.h"

#include "Failure.h"
#include "OptionParsing.h"
#include "ToolFiles.h"
#include "ToolOutput.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kName = "krv_content";

// The tessellation names are spelled out here, in kTessellations and in ParseTessellation's
// message, so a new one has to be added in all three places.
constexpr const char* kHelp =
    "Usage: krv_content [--tessellation shipped|reference|coarse|coarse-hole] EFFECTS_DESCRIPTION OUTPUT_FOLDER\n"
    "       krv_content --help\n"
    "\n"
    "Writes torus.mesh, floor.mesh and transparentObject.mesh, made from the parameters in\n"
    "tools/content/ContentParameters.h, and the effect files that EFFECTS_DESCRIPTION describes\n"
    "(tools/content/effects.txt) into OUTPUT_FOLDER, which is made when it is not there. Each file\n"
    "is written whole, and they are renamed into place together once all are; a second run into\n"
    "the same folder waits until the first has ended.\n"
    "\n"
    "  --tessellation shipped      the content of data/ (the default)\n"
    "  --tessellation reference    the same shapes finely tessellated: the picture that the\n"
    "                              shipped content is measured against\n"
    "  --tessellation coarse       the same shapes with fewer triangles spread evenly, which\n"
    "                              pass from the start but not close up\n"
    "  --tessellation coarse-hole  the shipped content with the outline of the torus's hole\n"
    "                              let stray further, which does not pass close up\n"
    "  -h, --help                  show this help\n"
    "\n";

// The value may follow as the next argument or after an equals sign, as in --tessellation=coarse.
// Help has no entry here: ParseArguments reports it through helpAsked.
const std::vector<OptionDefinition> kOptions = {{"--tessellation", true}};

// Holds a function instead of finished shapes, so that the table can be constexpr and only the
// chosen set is built.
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

// Sets shapes only when the name matches a table entry exactly; on failure they stay as the caller
// passed them.
bool ParseTessellation(const ParsedArguments& parsed, content::ContentShapes& shapes, Failure& failure)
{
    const std::string name = parsed.Has("--tessellation") ? parsed.options.at("--tessellation") : "shipped";
    for (const Tessellation& tessellation : kTessellations)
    {
        // name is a std::string, so this compares the characters and not two pointers.
        if (name == tessellation.name)
        {
            shapes = tessellation.shapes();
            return true;
        }
    }
    return Fail(failure, ExitCode::Usage,
                "--tessellation needs one of shipped, reference, coarse and coarse-hole, but got '" + name + "'");
}

// Builds the whole set in memory before WriteContent touches the folder, so a malformed
// description ends the run without creating the output folder.
bool Generate(const content::ContentShapes& shapes, const std::string& descriptionPath, const std::string& folder,
              Failure& failure)
{
    std::vector<std::uint8_t> description;
    // Read first, so that a missing description is reported before any mesh is computed.
    if (!tool_files::ReadWholeFile(descriptionPath, description, failure))
    {
        return false;
    }
    std::vector<content::ContentFile> files;
    if (!content::GenerateMeshes(shapes, files, failure))
    {
        return false;
    }
    if (!content::GenerateEffects(std::string(description.begin(), description.end()), files, failure))
    {
        failure.message = Quoted(descriptionPath) + ": " + failure.message;
        return false;
    }
    if (!content::WriteContent(files, folder, failure))
    {
        return false;
    }
    // Reached only after a successful write, so a failed run lists no files on standard output.
    for (const content::ContentFile& file : files)
    {
        std::cout << folder << '/' << file.name << ": " << file.bytes.size() << " bytes\n";
    }
    return true;
}

bool RunContent(const std::vector<std::string>& arguments, Failure& failure)
{
    ParsedArguments parsed;
    content::ContentShapes shapes;
    if (!ParseArguments(arguments, kOptions, parsed, failure))
    {
        return false;
    }
    // Comes before the checks of the tessellation and the operands, so that --help works alone.
    if (parsed.helpAsked)
    {
        std::cout << kHelp
                  << ExitCodeHelp({ExitCode::Ok, ExitCode::InvalidInput, ExitCode::Usage, ExitCode::InputOutput,
                                   ExitCode::Internal});
        return true;
    }
    if (!ParseTessellation(parsed, shapes, failure))
    {
        return false;
    }
    // Generate's arguments index operands 0 and 1, so the count must be settled first. With no
    // arguments at all, the default tessellation passes and the run ends here, with "got 0
    // arguments".
    if (parsed.operands.size() != 2)
    {
        return FailOnOperandCount(failure, "EFFECTS_DESCRIPTION and OUTPUT_FOLDER", parsed.operands.size());
    }
    return Generate(shapes, parsed.operands[0], parsed.operands[1], failure);
}
} // namespace

int main(int argc, char** argv)
{
    // Starts at argv + 1 to leave out the program's own name, which would otherwise count as an
    // operand.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunTool(kName, [&](Failure& failure) { return RunContent(arguments, failure); });
}
