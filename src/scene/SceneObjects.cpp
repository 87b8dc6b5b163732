/*
 * Defines the scene's three objects and the list that refers to them. BuildScene lists their
 * addresses first and fills the objects afterwards, which works because the list holds pointers,
 * not copies.
 */
#include "scene/SceneObjects.h"

#include "diagnostics/ErrorReports.h"

#include <new>

SceneObject g_torusObject;
SceneObject g_floorObject;
SceneObject g_transparentObject;

RenderList g_renderList;

namespace
{
constexpr float kFloorHeight = -1.0f;

// The list's storage is the one allocation of the scene; without it nothing can be drawn.
bool FillRenderList()
{
    try
    {
        g_renderList.clear();
        g_renderList.push_back(&g_torusObject);
        g_renderList.push_back(&g_floorObject);
        g_renderList.push_back(&g_transparentObject);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // If the second push_back throws, the torus is already listed; clearing keeps the list all
        // or nothing.
        g_renderList.clear();
        return false;
    }
}
} // namespace

void BuildScene(const Mesh& torusMesh, const Mesh& floorMesh, const Mesh& transparentObjectMesh,
                const Effect& meshEffect, const Effect& transparentEffect)
{
    if (!FillRenderList())
    {
        ReportErrorSentence("There is not enough memory for the render list");
    }

    // Also reached when the list failed: the objects are filled regardless.
    g_transparentObject.mesh = transparentObjectMesh;
    g_transparentObject.effect = transparentEffect;

    g_torusObject.mesh = torusMesh;
    g_torusObject.effect = meshEffect;

    g_floorObject.mesh = floorMesh;
    g_floorObject.effect = meshEffect;
    // Only y is written; x and z keep their zero defaults.
    g_floorObject.position.y = kFloorHeight;
}
