// The decoration of each shop, placed under its floor in the play field's space: cells are one
// unit apart with cell (0, 0) at the origin, so the 10 by 9 layout covers x -0.5..9.5 and
// z -0.5..8.5. The front (negative z) stays open towards the camera.
#include "content/ContentLooks.h"
#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"

namespace content {
namespace {

constexpr float kWallHeight = 2.6f;
constexpr float kWidth = 10.0f;  // x extent
constexpr float kDepth = 9.0f;   // z extent
constexpr glm::vec3 kMiddle{4.5f, 0.0f, 4.0f};

glm::vec4 Darker(glm::vec4 c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

void BuildEnvironment(const EnvironmentLook& look, engine::GameObject& root) {
    engine::Transform* t = root.transform();
    AddBox(t, "Floor", {kMiddle.x, -0.05f, kMiddle.z}, {kWidth, 0.1f, kDepth}, look.floor);
    // The staff's half of the floor in a darker tone, so the counter reads as a border.
    AddBox(t, "StaffFloor", {kMiddle.x, -0.04f, 7.0f}, {kWidth, 0.1f, 3.0f}, Darker(look.floor, 0.85f));
    AddBox(t, "BackWall", {kMiddle.x, kWallHeight * 0.5f, kDepth - 0.4f}, {kWidth, kWallHeight, 0.2f}, look.wall);
    AddBox(t, "LeftWall", {-0.6f, kWallHeight * 0.5f, kMiddle.z}, {0.2f, kWallHeight, kDepth}, Darker(look.wall, 0.92f));
    AddBox(t, "RightWall", {kWidth - 0.4f, kWallHeight * 0.5f, kMiddle.z}, {0.2f, kWallHeight, kDepth}, Darker(look.wall, 0.92f));
    // Shelves on the back wall between the two supply stations, and the shop's sign at the top
    // right of the wall (the floor's label hangs in front of the middle).
    for (int i = 0; i < 3; ++i)
        AddBox(t, "Shelf", {4.0f, 0.6f + 0.55f * static_cast<float>(i), kDepth - 0.65f}, {2.0f, 0.08f, 0.3f}, look.accent);
    AddBox(t, "Sign", {7.9f, kWallHeight - 0.35f, kDepth - 0.52f}, {2.6f, 0.5f, 0.05f}, look.accent);
    // An awning along the open front.
    for (int i = 0; i < 10; ++i)
        AddBox(t, "Awning", {static_cast<float>(i), kWallHeight - 0.1f, -0.4f}, {1.0f, 0.12f, 0.5f},
               i % 2 == 0 ? look.accent : glm::vec4(1.0f));
}

}  // namespace

void RegisterEnvironmentTemplates() {
    for (const EnvironmentLook& look : EnvironmentLooks())
        engine::Templates::Register(engine::MakePrefab(look.name, [look](engine::GameObject& root) { BuildEnvironment(look, root); }));
}

}  // namespace content
