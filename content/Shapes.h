#pragma once
// Building blocks of the generated art: flat-coloured primitives placed by their box.
#include <glm/vec3.hpp>

#include <string>

#include "engine/Color.h"
#include "engine/render/Primitives.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace content {

// A primitive under `parent` that fills the box of centre `center` and size `size` (local units of
// the parent); a cylinder or sphere fills it as its round shape fits.
engine::GameObject* AddBlock(engine::Transform* parent, std::string name, engine::PrimitiveType type, const glm::vec3& center,
                             const glm::vec3& size, const engine::Color& color);

inline engine::GameObject* AddBox(engine::Transform* parent, std::string name, const glm::vec3& center, const glm::vec3& size,
                                  const engine::Color& color) {
    return AddBlock(parent, std::move(name), engine::PrimitiveType::Cube, center, size, color);
}

// An empty child at a local position (markers, anchors, parents of generated parts).
engine::GameObject* AddEmpty(engine::Transform* parent, std::string name, const glm::vec3& localPosition = glm::vec3(0.0f));

}  // namespace content
