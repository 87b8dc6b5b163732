#version 130
// Fragment stage of the opaque mesh effect: the vertex colour, darkened a little with the
// distance from the camera so that flat-coloured meshes still show their depth. The version
// and the extension are those of mesheffect.vert (see there why); the extension also places
// the one colour output at draw buffer 0.
#extension GL_ARB_explicit_attrib_location : require

in vec4 v_colour;
in float v_viewDistance;

layout(location = 0) out vec4 o_colour;

// From full brightness at kNearCue units in front of the camera down to kFarBrightness at
// kFarCue units and beyond.
const float kNearCue = 5.0;
const float kFarCue = 40.0;
const float kFarBrightness = 0.6;

void main()
{
    float farness = clamp((v_viewDistance - kNearCue) / (kFarCue - kNearCue), 0.0, 1.0);
    float brightness = mix(1.0, kFarBrightness, farness);
    // Opaque: the vertex alpha plays no part.
    o_colour = vec4(v_colour.rgb * brightness, 1.0);
}
