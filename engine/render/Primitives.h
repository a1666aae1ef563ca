#pragma once
// The engine's built-in shapes, in their usual sizes: a unit cube, a sphere of diameter 1, a
// capsule and a cylinder 2 high and 1 across (standing on y), a 10 x 10 plane facing up and a
// unit quad facing -z (towards a camera looking along +z). Meshes are made once and shared.
#include <string>

#include "engine/Mesh.h"
#include "engine/render/Material.h"

namespace engine {

class GameObject;
class Transform;

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

MeshPtr PrimitiveMesh(PrimitiveType type);

// A new object named after the shape (unless `name` is given) with a MeshRenderer drawing it
// in a white material of its own, under `parent` or as a root.
GameObject* CreatePrimitive(PrimitiveType type, Transform* parent = nullptr, std::string name = {});

}  // namespace engine
