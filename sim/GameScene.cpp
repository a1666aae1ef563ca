#include "sim/GameScene.h"

#include "content/ContentTemplates.h"
#include "economy/EffectsSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/platform/PublisherAnalytics.h"
#include "records/CurrentGame.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Player.h"
#include "economy/ProductRepo.h"
#include "idle/items/ItemPool.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/KavoCore.h"
#include "sdk/SceneSingleton.h"
#include "sdk/VastrelEvent.h"
#include "screens/BoosterPopup.h"
#include "screens/MainHud.h"

namespace content {
namespace {

using engine::GameObject;

void BuildGameScene() {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag(engine::Camera::kMainCameraTag);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 9;
    cameraObject->transform()->SetPosition({4.5f, 5.5f, -16.0f});
    // The screens and the input handler first: the game manager plugs them in when it is made.
    GameObject* hud = engine::Instantiate(engine::Templates::Load("HUD"));
    auto* player = GameObject::Create("Player")->AddComponent<Player>();
    player->gameCamera = camera;
    // The view of 18 units is framed around the HUD: at the lowest the street line sits just above
    // the bottom buttons, at the highest the construction slot's Buy Floor button (and its shop
    // cards) just below the wallet bar.
    player->cameraMinY = 5.5f;
    player->cameraTopOffset = -2.9f;
    player->SetCameraHeight(player->cameraMinY);
    engine::Instantiate(engine::Templates::Load("GameManager"));
    engine::Instantiate(engine::Templates::Load("AwayEarningsPopup"));
    // After the game manager: they reach its booster service.
    auto* boosters = engine::Instantiate<BoosterPopup>(engine::Templates::Load("BoosterPopup"));
    if (auto* mainHud = hud ? hud->GetComponentInChildren<screens::MainHud>(true) : nullptr) mainHud->boostersPopup = boosters;
    engine::Instantiate(engine::Templates::Load("IncomeBoostCanvas"));
}

}  // namespace

void RegisterGameContent(engine::Engine& engine) {
    RegisterContentTemplates();
    engine.RegisterScene(kGameSceneName, BuildGameScene);
    RegisterStartupContent(engine);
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

}  // namespace content
