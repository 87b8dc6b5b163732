#pragma once

// What an effect file holds, as the tools and the tests make and read it, and the bytes of it
// both ways: the one writer and reader of the layout that graphics/EffectFile.h lays out and
// checks. Standard C++ only. The program itself does not link it: it parses a file's bytes in
// place (graphics/Effect.cpp). A refusal is handed back as the program's checks hand theirs
// back (`std::string* errorMessage`), not as a host tool's failure, for the reason MeshData.h
// gives.
#include "graphics/EffectFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The render-state bits by the names that the program gives them (RenderStates), in bit order: the
// tools' one table of them, for the effects description that krv_content reads and for what
// `krvmesh inspect` prints.
struct RenderStateName
{
    RenderStates state;
    const char* name;
};

constexpr RenderStateName kRenderStateNames[] = {
    {AlphaTransparency, "AlphaTransparency"},
    {DepthTesting, "DepthTesting"},
    {DepthWriting, "DepthWriting"},
    {FaceCulling, "FaceCulling"},
};

// The two shader source paths, as the program hands them to the stage loaders, and the
// render-state byte (RenderStates bits; bits 4 to 7 are kept as given).
struct EffectData
{
    std::string fragmentPath;
    std::string vertexPath;
    std::uint8_t renderStates = 0;
};

// The effect file of `effect`: the fragment path and a NUL byte, the vertex path and a NUL byte,
// the render-state byte. Refuses, with `bytes` left alone, a path that holds a NUL byte, which
// the program would take for the path's end.
bool EncodeEffectFile(const EffectData& effect, std::vector<std::uint8_t>& bytes);

// What the effect file in `bytes` (`size` of them; null only when size is 0) holds, read through
// the program's own parse (ParseEffectFile), so that it accepts exactly the files the program
// loads; bytes after the render-state byte are ignored. A refused file leaves `effect` alone, and
// errorMessage (when given) says what is wrong with it, as ParseEffectFile words it.
bool DecodeEffectFile(const std::uint8_t* bytes, std::size_t size, EffectData& effect, std::string* errorMessage);

// The sentence that a tool says for the effect file at `path` that DecodeEffectFile refuses with
// `problem`: the program's report for it, with the path quoted as the tools name files
// (`The effect file "data/a.effect" is malformed: the file is empty`).
std::string EffectFileProblemText(const std::string& path, const std::string& problem);
