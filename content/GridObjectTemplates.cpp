// The furniture that the floor layout places: the service desk, the supply stations, tip spots,
// the manager's spot, counter pieces and plants, plus the tip that lands on a tip spot. Each is
// built facing -z (towards the camera), the turn of a `Down` entry; the object stands on its
// cell's centre.
#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "content/TemplateCatalog.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/Animator.h"
#include "idle/GridObject.h"
#include "idle/GridObjectTip.h"
#include "idle/SimpleCollectible.h"
#include "idle/template/GridObjectCustomerService.h"
#include "idle/template/GridObjectSupply.h"

namespace content {
namespace {

using engine::GameObject;
using engine::PrimitiveType;

// Turns 0 to 255 channels into the 0 to 1 range with full opacity, without clamping: Rgb(176, 122,
// 82) gives about (0.69, 0.48, 0.32, 1). The float divisor matters, since an integer one would
// round the channels down to 0 or 1.
constexpr glm::vec4 Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

constexpr glm::vec4 kCounterWood = Rgb(176, 122, 82);
constexpr glm::vec4 kCounterTop = Rgb(235, 228, 215);
constexpr glm::vec4 kMetal = Rgb(160, 168, 178);

// A solid block that taps and ray casts find, on the grid object layer.
void Solid(GameObject& root, const glm::vec3& center, const glm::vec3& size) {
    // The layer goes on the root because the collider sits there, not on the visible child blocks.
    // Centre and size are in the root's space.
    root.SetLayer(engine::Layers::GridObject);
    auto* box = root.AddComponent<engine::BoxCollider>();
    box->SetCenter(center);
    box->SetSize(size);
}

// A child of the root, so the point moves with the object; callers pass a height above their
// model's top.
engine::Transform* UiTarget(GameObject& root, float height) {
    return AddEmpty(root.transform(), "UITarget", {0.0f, height, 0.0f})->transform();
}

void Counter(engine::Transform* t) {
    // The body ends at y 0.84 and the top runs from 0.84 to 0.90, overhanging by 0.02 on each
    // side. The body fills the cell's width, so neighbouring counters join without a gap.
    AddBox(t, "Counter", {0.0f, 0.42f, 0.0f}, {1.0f, 0.84f, 0.8f}, kCounterWood);
    AddBox(t, "CounterTop", {0.0f, 0.87f, 0.0f}, {1.04f, 0.06f, 0.84f}, kCounterTop);
}

void BuildDesk(GameObject& root) {
    auto* desk = root.AddComponent<idle::GridObjectCustomerService>();
    desk->isRequestor = true;
    Counter(root.transform());
    // The register's underside is 1.05 - 0.15 = 0.9, exactly the counter's top. The screen's back
    // touches the register's front face at z -0.05.
    AddBox(root.transform(), "Register", {0.15f, 1.05f, 0.1f}, {0.35f, 0.3f, 0.3f}, Rgb(60, 60, 70));
    AddBox(root.transform(), "RegisterScreen", {0.15f, 1.12f, -0.06f}, {0.28f, 0.14f, 0.02f}, Rgb(120, 220, 140));
    desk->_uiTarget = UiTarget(root, 1.6f);
    Solid(root, {0.0f, 0.45f, 0.0f}, {1.0f, 0.9f, 0.8f});
}

void BuildSupplyStation(GameObject& root) {
    auto* station = root.AddComponent<idle::GridObjectSupply>();
    // The model carries the animator that the station's triggers play on.
    GameObject* model = AddEmpty(root.transform(), "Model");
    model->AddComponent<engine::Animator>();
    AddBox(model->transform(), "Body", {0.0f, 0.6f, 0.1f}, {0.9f, 1.2f, 0.7f}, kMetal);
    AddBox(model->transform(), "Hatch", {0.0f, 0.55f, -0.26f}, {0.6f, 0.45f, 0.04f}, Rgb(70, 75, 85));
    AddBox(model->transform(), "Tray", {0.0f, 0.3f, -0.38f}, {0.7f, 0.05f, 0.25f}, kCounterTop);
    AddBlock(model->transform(), "Lamp", PrimitiveType::Sphere, {0.3f, 1.1f, -0.26f}, glm::vec3(0.12f), Rgb(250, 200, 60));
    station->_uiTarget = UiTarget(root, 1.9f);
    // Matches the body only, leaving out the hatch and the tray. The collider and the UI target
    // belong to the root, so an animation that moves the model does not move them.
    Solid(root, {0.0f, 0.6f, 0.1f}, {0.9f, 1.2f, 0.7f});
}

void BuildTip(GameObject& root) {
    // A stack of coins; the collider stays off while the tip flies (the spot switches it on).
    auto* tip = root.AddComponent<idle::SimpleCollectible>();
    root.SetLayer(engine::Layers::Collectible);
    auto* collider = root.AddComponent<engine::SphereCollider>();
    // Much wider than the coins, whose radius is 0.11, so the small stack is easier to hit.
    collider->SetRadius(0.3f);
    collider->SetCenter({0.0f, 0.1f, 0.0f});
    collider->SetIsTrigger(true);
    tip->_collider = collider;
    // Each coin is 0.04 thick and 0.05 above the last, which leaves a 0.01 gap; the small x shift
    // makes the stack lean.
    for (int i = 0; i < 3; ++i)
        AddBlock(root.transform(), "Coin", PrimitiveType::Cylinder,
                 {0.02f * static_cast<float>(i), 0.03f + 0.05f * static_cast<float>(i), 0.0f}, {0.22f, 0.04f, 0.22f}, Rgb(250, 200, 40));
}

void BuildTipSpot(GameObject& root) {
    auto* spot = root.AddComponent<idle::GridObjectTip>();
    // Found by name, so "Tip" must be registered before a tip spot is built.
    spot->_tipTemplate = engine::Templates::Load("Tip");
    AddBlock(root.transform(), "Mat", PrimitiveType::Cylinder, {0.0f, 0.01f, 0.0f}, {0.6f, 0.02f, 0.6f}, Rgb(240, 220, 150));
}

void BuildManagerSpot(GameObject& root) {
    root.AddComponent<idle::GridObjectManager>();
    // The rug's top at 0.02 lies above the border's at 0.01, so the wider border shows only as a
    // 0.05 rim.
    AddBox(root.transform(), "Rug", {0.0f, 0.01f, 0.0f}, {0.9f, 0.02f, 0.9f}, Rgb(150, 40, 60));
    AddBox(root.transform(), "RugBorder", {0.0f, 0.005f, 0.0f}, {1.0f, 0.01f, 1.0f}, Rgb(230, 190, 90));
}

void BuildCounterWall(GameObject& root) {
    // Marks the cell as blocked for walking; the collider below serves taps and ray casts instead.
    root.AddComponent<idle::GridObject>()->isWalkable = false;
    Counter(root.transform());
    Solid(root, {0.0f, 0.45f, 0.0f}, {1.0f, 0.9f, 0.8f});
}

void BuildPlant(GameObject& root) {
    root.AddComponent<idle::GridObject>()->isWalkable = false;
    // The pot ends at y 0.4 and the leaves begin at 0.35, so no gap shows between them.
    AddBlock(root.transform(), "Pot", PrimitiveType::Cylinder, {0.0f, 0.2f, 0.0f}, {0.45f, 0.4f, 0.45f}, Rgb(190, 100, 60));
    AddBlock(root.transform(), "Leaves", PrimitiveType::Sphere, {0.0f, 0.75f, 0.0f}, {0.7f, 0.8f, 0.7f}, Rgb(70, 160, 80));
    Solid(root, {0.0f, 0.5f, 0.0f}, {0.6f, 1.0f, 0.6f});
}

}  // namespace

void RegisterGridObjectTemplates() {
    using engine::MakePrefab;
    using engine::Templates;
    // This literal must stay equal to the name that BuildTipSpot loads. The others come from the
    // template catalog's constants, which keeps registration and catalog in step.
    Templates::Register(MakePrefab("Tip", BuildTip));
    Templates::Register(MakePrefab(std::string(kServiceDeskTemplate), BuildDesk));
    Templates::Register(MakePrefab(std::string(kSupplyStationTemplate), BuildSupplyStation));
    Templates::Register(MakePrefab(std::string(kTipSpotTemplate), BuildTipSpot));
    Templates::Register(MakePrefab(std::string(kManagerSpotTemplate), BuildManagerSpot));
    Templates::Register(MakePrefab(std::string(kCounterWallTemplate), BuildCounterWall));
    Templates::Register(MakePrefab(std::string(kPlantTemplate), BuildPlant));
}

}  // namespace content
