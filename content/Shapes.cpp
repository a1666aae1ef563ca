/*
 * Creates coloured primitives and empty objects under a parent transform, turning a wanted box
 * size into the local scale its mesh needs.
 */
#include "content/Shapes.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

engine::GameObject* AddBlock(engine::Transform* parent, std::string name, engine::PrimitiveType type, const glm::vec3& center,
                             const glm::vec3& size, const engine::Color& color) {
    engine::GameObject* go = engine::CreatePrimitive(type, parent, name);
    go->transform()->SetLocalPosition(center);
    // A cylinder asked to be 3 high gets a y scale of 1.5; cubes and other types use the size
    // unchanged.
    glm::vec3 scale = size;
    // The built-in cylinder and capsule stand 2 high.
    if (type == engine::PrimitiveType::Cylinder || type == engine::PrimitiveType::Capsule) scale.y = size.y * 0.5f;
    go->transform()->SetLocalScale(scale);
    // The name is moved only here, its last use, because the primitive needed it above.
    go->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(engine::MakeMaterial(std::move(name), color));
    return go;
}

engine::GameObject* AddEmpty(engine::Transform* parent, std::string name, const glm::vec3& localPosition) {
    engine::GameObject* go = engine::GameObject::Create(std::move(name), parent);
    go->transform()->SetLocalPosition(localPosition);
    return go;
}

}  // namespace content
