// The shipped shaders on a context without GL_ARB_explicit_attrib_location (Mesa with the
// extension removed). They place vertex attribute 0 (position) and 1 (colour) themselves with
// layout(location = N), which GLSL 1.30 has only through that extension, and the program binds
// no locations of its own: it cannot draw there, and the first report must say what the driver
// lacks. The watch closes each report's box and keeps its text.
#include "integration/support/MessageBoxWatch.h"
#include "integration/support/RealOpenGlContext.h"

#include "graphics/Effect.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/ShaderStages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace
{
const char* const kExtension = "GL_ARB_explicit_attrib_location";

struct ShippedStage
{
    bool (*load)(const Effect&, const char*);
    const char* path;
    const char* reportStart;
};

const ShippedStage kShippedStages[] = {
    {&LoadFragmentShader, "data/shaders/mesheffect.frag", "The fragment shader failed to compile:\n"},
    {&LoadVertexShader, "data/shaders/mesheffect.vert", "The vertex shader failed to compile:\n"},
    {&LoadFragmentShader, "data/shaders/transparentEffect.frag", "The fragment shader failed to compile:\n"},
    {&LoadVertexShader, "data/shaders/transparentEffect.vert", "The vertex shader failed to compile:\n"},
};

class ShippedShadersWithoutExplicitAttribLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(context.Failure(), "");
        ASSERT_TRUE(RealOpenGlContext::LoadFunctionTableDirectly());
        ASSERT_FALSE(RealOpenGlContext::Offers(kExtension)) << "this test runs where the context lacks " << kExtension;
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    void TearDown() override { glDeleteProgram(effect.programId); }

    MessageBoxWatch watch;
    RealOpenGlContext context;
    Effect effect;
};

TEST_F(ShippedShadersWithoutExplicitAttribLocation, EachStageNamesTheExtension)
{
    for (const ShippedStage& stage : kShippedStages)
    {
        SCOPED_TRACE(stage.path);
        effect.programId = glCreateProgram();
        const std::size_t reportsBefore = watch.Texts().size();

        EXPECT_FALSE(stage.load(effect, stage.path));

        ASSERT_THAT(watch.Texts(), SizeIs(reportsBefore + 1));
        EXPECT_THAT(watch.Texts().back(), AllOf(StartsWith(stage.reportStart), HasSubstr(kExtension)));
        GLint attached = -1;
        glGetProgramiv(effect.programId, GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(attached, 0);
        glDeleteProgram(effect.programId);
        effect.programId = 0;
    }
}

TEST_F(ShippedShadersWithoutExplicitAttribLocation, EffectReportsTheExtensionFirst)
{
    LoadEffect(effect, "data/mesheffect.effect");

    ASSERT_FALSE(watch.Texts().empty());
    EXPECT_THAT(watch.Texts().front(),
                AllOf(StartsWith("The fragment shader failed to compile:\n"), HasSubstr(kExtension)));
    for (const std::string& text : watch.Texts())
    {
        std::cout << "report: " << text << "\n";
    }
}
} // namespace
