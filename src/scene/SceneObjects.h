#pragma once

#include "graphics/Effect.h"
#include "graphics/Mesh.h"
#include "scene/Transforms.h"

#include <vector>

// A drawable thing placed in the world. The mesh and effect are copies of the loaded records:
// they carry the same OpenGL names but own nothing; the loaded records create and delete them.
struct SceneObject
{
    Mesh mesh;
    Effect effect;
    Vector3 position;
    Quaternion orientation;
};

// The objects that are drawn, in drawing order. The entries point at scene objects of static
// lifetime and do not own them.
using RenderList = std::vector<SceneObject*>;

extern SceneObject g_torusObject;
extern SceneObject g_floorObject;
extern SceneObject g_transparentObject;

// Empty until BuildScene fills it; the keyboard controls move its first entry.
extern RenderList g_renderList;

// Once, after all meshes and effects have loaded: the render list becomes torus, floor,
// transparent object (drawn last), and each object takes a copy of its mesh and effect. The
// floor lies at y = -1; the others stay at the origin. Later changes to the loaded records do
// not reach the objects. If the list cannot be allocated, that is reported and it stays empty,
// so that nothing is drawn.
void BuildScene(const Mesh& torusMesh, const Mesh& floorMesh, const Mesh& transparentObjectMesh,
                const Effect& meshEffect, const Effect& transparentEffect);
