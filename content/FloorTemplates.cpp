// The tower and its floors. A floor stands on the ground of its cells (the play field's space):
// the 10 by 9 cells cover x -0.5..9.5 and z -0.5..8.5, and a floor is kFloorHeight high, which is
// where the next floor stands. Customers step out of the elevator at the entry cell (0, 0), by the
// left wall.
#include <glm/vec4.hpp>

#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/ParticleSystem.h"
#include "game/Elevator.h"
#include "game/Floor.h"
#include "game/Tower.h"
#include "idle/PlayField.h"

namespace content {
namespace {

using engine::GameObject;

constexpr float kFloorHeight = 3.0f;
constexpr glm::vec3 kFloorMiddle{4.5f, 0.0f, 4.0f};
constexpr glm::vec3 kFloorSize{10.4f, kFloorHeight, 9.4f};

constexpr glm::vec4 Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The slab between two floors and the frame around the floor's open front.
void AddStructure(engine::Transform* t, const glm::vec4& color) {
    AddBox(t, "Slab", {kFloorMiddle.x, kFloorHeight - 0.15f, kFloorMiddle.z}, {kFloorSize.x, 0.3f, kFloorSize.z}, color);
    AddBox(t, "PillarLeft", {-0.75f, kFloorHeight * 0.5f, -0.6f}, {0.3f, kFloorHeight, 0.3f}, color);
    AddBox(t, "PillarRight", {9.75f, kFloorHeight * 0.5f, -0.6f}, {0.3f, kFloorHeight, 0.3f}, color);
}

// The elevator in the left wall at the entry cell: two doors sliding apart while an actor stands
// in front of them.
void AddElevator(engine::Transform* parent) {
    GameObject* go = AddEmpty(parent, "Elevator", {-0.55f, 0.0f, 0.0f});
    auto* elevator = go->AddComponent<Elevator>();
    auto* volume = go->AddComponent<engine::BoxCollider>();
    volume->SetCenter({0.55f, 1.0f, 0.0f});
    volume->SetSize({0.9f, 2.0f, 0.9f});
    volume->SetIsTrigger(true);
    go->SetLayer(engine::Layers::IgnoreRaycast);
    engine::Transform* t = go->transform();
    AddBox(t, "Frame", {0.0f, 2.15f, 0.0f}, {0.25f, 0.3f, 1.3f}, Rgb(120, 125, 135));
    auto door = [&](const char* name, float closedZ, float openZ, engine::Ref<GameObject>& field,
                    engine::Ref<engine::Transform>& openMarker, engine::Ref<engine::Transform>& closedMarker) {
        GameObject* d = AddEmpty(t, name, {0.0f, 0.0f, closedZ});
        AddBox(d->transform(), "Panel", {0.0f, 1.0f, 0.0f}, {0.12f, 2.0f, 0.5f}, Rgb(190, 195, 205));
        field = d;
        openMarker = AddEmpty(t, std::string(name) + "Open", {0.0f, 0.0f, openZ})->transform();
        closedMarker = AddEmpty(t, std::string(name) + "Closed", {0.0f, 0.0f, closedZ})->transform();
    };
    door("LeftDoor", -0.25f, -0.7f, elevator->leftDoor, elevator->leftDoorOpenTransform, elevator->leftDoorClosedTransform);
    door("RightDoor", 0.25f, 0.7f, elevator->rightDoor, elevator->rightDoorOpenTransform, elevator->rightDoorClosedTransform);
}

void BuildFloor(GameObject& root) {
    auto* floor = root.AddComponent<Floor>();
    floor->boundHeight = kFloorHeight;
    floor->_playfield = BuildPlayField(root.transform());
    engine::Transform* t = root.transform();
    AddFloorLabel(t, floor->_playfield.Get());
    AddStructure(t, Rgb(215, 210, 200));
    AddElevator(t);

    // The unlock animation: a shutter over the open front rolls up (it scales down towards its
    // top), then the roof lifts away.
    GameObject* shutter = AddEmpty(t, "Shutter", {kFloorMiddle.x, kFloorHeight - 0.3f, -0.75f});
    AddBox(shutter->transform(), "Slats", {0.0f, -(kFloorHeight - 0.3f) * 0.5f, 0.0f}, {kFloorSize.x, kFloorHeight - 0.3f, 0.08f},
           Rgb(150, 155, 165));
    shutter->SetActive(false);
    floor->_shutterTransform = shutter->transform();
    GameObject* roof = AddEmpty(t, "Roof", {0.0f, kFloorHeight, 0.0f});
    AddBox(roof->transform(), "Roof", {kFloorMiddle.x, 0.15f, kFloorMiddle.z}, {kFloorSize.x + 0.4f, 0.3f, kFloorSize.z + 0.4f},
           Rgb(200, 70, 60));
    roof->SetActive(false);
    floor->_roofTransform = roof->transform();
    GameObject* effect = AddEmpty(t, "OpenEffect", {kFloorMiddle.x, kFloorHeight * 0.5f, -0.5f});
    auto* particles = effect->AddComponent<engine::ParticleSystem>();
    particles->playOnAwake = false;
    particles->duration = 1.5f;
    floor->_openAnimation = particles;
}

// The construction slot on top of the tower: scaffolding and a sign where the next floor goes.
void BuildConstructionSlot(GameObject& root) {
    auto* slot = root.AddComponent<Floor>();
    slot->boundHeight = kFloorHeight;
    engine::Transform* t = root.transform();
    const glm::vec4 steel = Rgb(240, 180, 40);
    AddBox(t, "Ground", {kFloorMiddle.x, -0.05f, kFloorMiddle.z}, {kFloorSize.x, 0.1f, kFloorSize.z}, Rgb(150, 150, 150));
    for (float x : {-0.6f, 3.0f, 6.0f, 9.6f}) {
        AddBox(t, "Pole", {x, kFloorHeight * 0.5f, -0.6f}, {0.12f, kFloorHeight, 0.12f}, steel);
        AddBox(t, "Pole", {x, kFloorHeight * 0.5f, 8.6f}, {0.12f, kFloorHeight, 0.12f}, steel);
    }
    for (float y : {1.0f, 2.0f}) AddBox(t, "Rail", {kFloorMiddle.x, y, -0.6f}, {kFloorSize.x, 0.08f, 0.08f}, steel);
    AddBox(t, "Sign", {kFloorMiddle.x, 1.5f, -0.7f}, {3.0f, 0.8f, 0.06f}, Rgb(40, 120, 200));
    AddFloorPurchaseCanvas(root);
}

void BuildTower(GameObject& root) {
    auto* tower = root.AddComponent<Tower>();
    tower->_floorTemplate = engine::Templates::Load("Floor");
    GameObject* slot = AddEmpty(root.transform(), "ConstructionSlot");
    BuildConstructionSlot(*slot);
    tower->_emptyFloor = slot->GetComponent<Floor>();
    // The ground the tower stands on.
    AddBox(root.transform(), "Street", {kFloorMiddle.x, -0.2f, kFloorMiddle.z - 3.0f}, {30.0f, 0.2f, 20.0f}, Rgb(110, 150, 90));
}

}  // namespace

void RegisterTowerTemplates() {
    engine::Templates::Register(engine::MakePrefab("Floor", BuildFloor));
    engine::Templates::Register(engine::MakePrefab("Tower", BuildTower));
}

}  // namespace content
