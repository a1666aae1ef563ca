/*
 * Checks the designer data, then registers the builders of the game's main objects and the scene
 * that starts them. The builders are chained by template name: the scene makes the camera and
 * instantiates "GameManager", whose builder loads "Tower", whose builder loads "Floor" for the
 * storeys. A name therefore has to be registered before a builder that loads it runs.
 * ResetGameRegistries puts back the process-wide state that a run leaves behind, and
 * ValidateAssets gives the same data check as lines of text.
 */
#include "content/GameScene.h"

#include "content/ContentTemplates.h"
#include "content/DesignerData.h"
#include "content/Shapes.h"
#include "idle/PlayField.h"
#include "economy/EffectsSystem.h"
#include "economy/ProgressionData.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Prefab.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/render/ParticleSystem.h"
#include "game/CurrentGame.h"
#include "game/Elevator.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "idle/ProductRepo.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackingConfig.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/KavoCore.h"
#include "sdk/SceneSingleton.h"
#include "sdk/VastrelEvent.h"

namespace content {
namespace {

using engine::GameObject;
using engine::Transform;

// The shutter, the roof and the boundHeight of both the floor and the construction slot derive
// from this value.
constexpr float kFloorHeight = 4.0f;  // storey height of the floor template's bounding box
const engine::Color kShutterColour{0.55f, 0.57f, 0.62f, 1.0f};
const engine::Color kRoofColour{0.75f, 0.33f, 0.27f, 1.0f};
const engine::Color kSlotColour{0.85f, 0.85f, 0.80f, 0.6f};
const engine::Color kDoorColour{0.40f, 0.45f, 0.55f, 1.0f};

// Each floor has its elevator stop at the customers' entry cell: customers step out of it.
void AddElevator(Transform* parent) {
    // The root stands at the front edge of the entry cell, so the trigger's local z of 0.5 brings
    // it back to the cell's centre: -0.5 + 0.5 = 0, covering z -0.6 to 0.6.
    GameObject* root = AddEmpty(parent, "Elevator", {0.0f, 0.0f, -0.5f});
    auto* volume = root->AddComponent<engine::BoxCollider>();
    volume->SetIsTrigger(true);
    volume->SetCenter({0.0f, 1.0f, 0.5f});
    volume->SetSize({1.0f, 2.0f, 1.2f});
    auto* elevator = root->AddComponent<Elevator>();
    GameObject* left = AddBox(root->transform(), "LeftDoor", {-0.25f, 1.0f, -0.05f}, {0.5f, 2.0f, 0.05f}, kDoorColour);
    GameObject* right = AddBox(root->transform(), "RightDoor", {0.25f, 1.0f, -0.05f}, {0.5f, 2.0f, 0.05f}, kDoorColour);
    elevator->leftDoor = left;
    elevator->rightDoor = right;
    // The markers are children of the elevator, not of the doors, so they stay put while the doors
    // slide. Closed at x -0.25 and 0.25, the 0.5 wide doors meet at 0; open at -0.7 and 0.7, they
    // leave a gap from -0.45 to 0.45.
    elevator->leftDoorClosedTransform = AddEmpty(root->transform(), "LeftClosed", {-0.25f, 1.0f, -0.05f})->transform();
    elevator->rightDoorClosedTransform = AddEmpty(root->transform(), "RightClosed", {0.25f, 1.0f, -0.05f})->transform();
    elevator->leftDoorOpenTransform = AddEmpty(root->transform(), "LeftOpen", {-0.7f, 1.0f, -0.05f})->transform();
    elevator->rightDoorOpenTransform = AddEmpty(root->transform(), "RightOpen", {0.7f, 1.0f, -0.05f})->transform();
}

void BuildFloor(GameObject& go) {
    auto* floor = go.AddComponent<Floor>();
    floor->boundHeight = kFloorHeight;
    Transform* t = go.transform();
    // Centred at half the storey height, the shutter covers the whole front from y 0 to 4, just
    // before the cells' front edge at z -0.5.
    GameObject* shutter = AddBox(t, "Shutter", {4.5f, kFloorHeight * 0.5f, -0.6f}, {10.0f, kFloorHeight, 0.1f}, kShutterColour);
    shutter->SetActive(false);
    floor->_shutterTransform = shutter->transform();
    // The 0.2 thick roof is centred 0.1 below the storey height, so its top ends level with
    // boundHeight.
    GameObject* roof = AddBox(t, "Roof", {4.5f, kFloorHeight - 0.1f, 4.0f}, {10.4f, 0.2f, 9.4f}, kRoofColour);
    roof->SetActive(false);
    floor->_roofTransform = roof->transform();
    auto* effect = AddEmpty(t, "OpenEffect", {4.5f, 1.0f, 0.0f})->AddComponent<engine::ParticleSystem>();
    effect->playOnAwake = false;
    floor->_openAnimation = effect;
    floor->_playfield = BuildPlayField(t);
    AddElevator(t);
}

// The construction slot: a floor without a simulation, showing where the next floor will stand.
void BuildConstructionSlot(GameObject& go) {
    // It has the same Floor component and boundHeight as a built floor, but no play field, shutter
    // or roof is assigned here.
    auto* floor = go.AddComponent<Floor>();
    floor->boundHeight = kFloorHeight;
    AddBox(go.transform(), "Scaffold", {4.5f, 0.05f, 4.0f}, {10.0f, 0.1f, 9.0f}, kSlotColour);
}

void BuildTower(GameObject& go) {
    auto* tower = go.AddComponent<Tower>();
    tower->_floorTemplate = engine::Templates::Load("Floor");
    GameObject* slot = GameObject::Create("ConstructionSlot", go.transform());
    BuildConstructionSlot(*slot);
    // The Floor component exists only once BuildConstructionSlot has run, so this lookup must
    // follow it.
    tower->_emptyFloor = slot->GetComponent<Floor>();
}

void BuildMoneyEffect(GameObject& go) {
    auto* effect = go.AddComponent<engine::ParticleSystem>();
    effect->duration = 0.6f;
    // The effect removes its own object when it ends, so repeated earnings leave nothing behind.
    effect->stopAction = engine::ParticleSystem::StopAction::Destroy;
}

void BuildGameManager(GameObject& go) {
    auto* gm = go.AddComponent<GameManager>();
    const ProgressionAssets assets = ProgressionData::Load();
    gm->_progressionConfig = assets.progressionConfig;
    gm->_floorDictionary = assets.floorDictionary;
    gm->_stackingConfig = idle::items::StackingConfig::Load();
    gm->_floorLayoutTemplates = {engine::Resources::LoadText(std::string(kFloorLayoutName))};
    gm->_moneyEarnEffectTemplate = engine::Templates::Load("Effects/MoneyEarn");
    gm->_towerTemplate = engine::Templates::Load("Tower");
}

void BuildGameScene() {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag(engine::Camera::kMainCameraTag);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 9;
    // x 4.5 is the middle of the ten cells at x 0 to 9, and the negative z puts the camera before
    // the floors' open front.
    cameraObject->transform()->SetPosition({4.5f, 6.0f, -16.0f});
    // Comes last so that the main camera already exists when the manager is made.
    engine::Instantiate(engine::Templates::Load("GameManager"));
}

}  // namespace

void RegisterGameContent(engine::Engine& engine) {
    // Throws on broken data before any template or scene is registered.
    RequireSoundDesignerData();
    RegisterContentTemplates();
    engine::Templates::Register(engine::MakePrefab("Floor", BuildFloor));
    engine::Templates::Register(engine::MakePrefab("Tower", BuildTower));
    engine::Templates::Register(engine::MakePrefab("Effects/MoneyEarn", BuildMoneyEffect));
    engine::Templates::Register(engine::MakePrefab("GameManager", BuildGameManager));
    engine.RegisterScene(kGameSceneName, BuildGameScene);
}

void ResetGameRegistries() {
    Kavo::EffectsSystem::EffectsSystem::Reset();
    idle::ProductRepo::Reset();
    idle::items::ItemPool::Reset();
    CurrentGame::Reset();
    Lazy::Reset();
    kavo::VastrelEvent::Reset();
    kavo::AnalyticsTally::Reset();
    kavo::KavoCore::Reset();
    kavo::SceneSingletonBase::ResetAll();
    engine::PublisherAnalytics::Reset();
    engine::Haptics::Reset();
}

std::vector<std::string> ValidateAssets(const std::filesystem::path& assetsRoot) {
    std::vector<std::string> lines;
    for (const auto& problem : ValidateDesignerData(assetsRoot)) lines.push_back(problem.ToString());
    return lines;
}

std::filesystem::path AssetsFolder() { return engine::Resources::AssetsRoot(); }

}  // namespace content
