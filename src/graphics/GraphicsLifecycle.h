#pragma once

#include "graphics/Effect.h"
#include "graphics/Mesh.h"

// The scene's content, owned here; the scene objects hold copies.
extern Mesh g_torusMesh;
extern Mesh g_floorMesh;
extern Mesh g_transparentObjectMesh;
extern Effect g_meshEffect;        // opaque: the torus and the floor
extern Effect g_transparentEffect; // alpha-blended: the transparent object

// Brings the renderer up on the main window: context, entry points, meshes, first depth
// state, effects, scene, culling. The first failing step has been reported when it returns
// false, and ShutDownGraphics has already released what the earlier steps created.
bool InitializeGraphics();

// Deletes both programs and all three vertex arrays, then releases the context. Reports each
// failure and goes on; every name it releases is set back to 0, so a second call does nothing.
void ShutDownGraphics();
