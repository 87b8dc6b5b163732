#version 130
// Vertex stage of the alpha-blended effect. GLSL 1.30 with GL_ARB_explicit_attrib_location,
// as in mesheffect.vert (see there why): the context is a legacy one from plain
// wglCreateContext, and the attribute locations are written here because the program binds
// none itself.
#extension GL_ARB_explicit_attrib_location : require

// Vertex attribute 0: the position, three floats. Attribute 1: the colour, four bytes that
// arrive normalised to 0..1.
layout(location = 0) in vec3 i_position;
layout(location = 1) in vec4 i_colour;

// Uploaded row-major with transpose GL_FALSE, so each arrives transposed: the vector
// multiplies from the left.
uniform mat4 g_transform_localToWorld;
uniform mat4 g_transform_worldToView;
uniform mat4 g_transform_viewToScreen;

out vec4 v_colour;

void main()
{
    gl_Position = vec4(i_position, 1.0) * g_transform_localToWorld * g_transform_worldToView * g_transform_viewToScreen;
    v_colour = i_colour;
}
