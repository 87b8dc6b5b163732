#version 130
// Vertex stage of the opaque mesh effect.
//
// GLSL 1.30 with GL_ARB_explicit_attrib_location. The program makes its context with plain
// wglCreateContext, a legacy context, which need not offer more than OpenGL 3.0 and GLSL
// 1.30: older Mesa releases stop there, and the drivers that give a compatibility profile of
// a later version compile 1.30 as well ("#version 330" fails on a 3.0 context). The vertex
// arrays need 3.0 anyway. The program binds no attribute locations (glBindAttribLocation is
// not in its function table), and the linker would otherwise choose them, so they are
// written here with layout(location = N): core only from GLSL 3.30, and given to 1.30 by this
// extension, which became part of OpenGL 3.3 and which Mesa offers from 3.0 up. Checked
// on Mesa's 4.5 compatibility context and on one held to OpenGL 3.0.
#extension GL_ARB_explicit_attrib_location : require

// Vertex attribute 0: the position, three floats. Attribute 1: the colour, four bytes that
// arrive normalised to 0..1.
layout(location = 0) in vec3 i_position;
layout(location = 1) in vec4 i_colour;

// The matrices are uploaded as the row-major rows of column-vector matrices with transpose
// GL_FALSE, so each arrives transposed: the vector multiplies from the left.
uniform mat4 g_transform_localToWorld;
uniform mat4 g_transform_worldToView;
uniform mat4 g_transform_viewToScreen;

out vec4 v_colour;
// The distance in front of the camera, for the depth cue.
out float v_viewDistance;

void main()
{
    vec4 positionInWorld = vec4(i_position, 1.0) * g_transform_localToWorld;
    vec4 positionInView = positionInWorld * g_transform_worldToView;
    gl_Position = positionInView * g_transform_viewToScreen;

    v_colour = i_colour;
    // The camera looks along -z.
    v_viewDistance = -positionInView.z;
}
