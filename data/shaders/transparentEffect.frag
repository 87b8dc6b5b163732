#version 130
// Fragment stage of the alpha-blended effect: the vertex colour with its alpha, which the
// blending by source alpha uses. Version and extension as in transparentEffect.vert.
#extension GL_ARB_explicit_attrib_location : require

in vec4 v_colour;

layout(location = 0) out vec4 o_colour;

void main()
{
    o_colour = v_colour;
}
