#pragma once
// Coarser stand-ins for the engine's round primitives. A head or a plant is a few dozen pixels on
// a phone's screen: ten sides are as round as the eye sees there, and a tower's worth of people
// then costs a software rasteriser a fifth of the vertices.
#include "engine/Mesh.h"

namespace desktop {

// The stand-in to draw for `mesh` (itself when it is not a round primitive).
const engine::MeshPtr& DrawnMesh(const engine::MeshPtr& mesh);

}  // namespace desktop
