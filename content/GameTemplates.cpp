// The game manager as the Game scene carries it, filled with the shipped designer data, and the
// feedback effect of earned money.
#include "content/ContentTemplates.h"
#include "content/DesignerData.h"
#include "content/Shapes.h"
#include "economy/ProgressionData.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/Engine.h"
#include "game/BoosterService.h"
#include "game/GameManager.h"
#include "game/Player.h"
#include "screens/MainHud.h"
#include "idle/items/StackingConfig.h"

namespace content {
namespace {

void BuildMoneyEarn(engine::GameObject& root) {
    auto* burst = root.AddComponent<engine::ParticleSystem>();
    burst->duration = 0.5f;
    burst->stopAction = engine::ParticleSystem::StopAction::Destroy;
}

}  // namespace

void RegisterGameTemplates() {
    engine::Templates::Register(engine::MakePrefab("Effects/MoneyEarn", BuildMoneyEarn));
    // The data is read when the manager is made, so that a game started after the assets were
    // changed (tests, designers' copies) reads what is there now.
    engine::Templates::Register(engine::MakePrefab("GameManager", [](engine::GameObject& root) {
        RequireSoundDesignerData();
        ProgressionAssets assets = ProgressionData::Load();
        auto* gm = root.AddComponent<GameManager>();
        gm->_stackingConfig = idle::items::StackingConfig::Load();
        gm->_progressionConfig = assets.progressionConfig;
        gm->_floorDictionary = assets.floorDictionary;
        gm->_floorLayoutTemplates = {engine::Resources::LoadText(kFloorLayoutName)};
        gm->_moneyEarnEffectTemplate = engine::Templates::Load("Effects/MoneyEarn");
        gm->_towerTemplate = engine::Templates::Load("Tower");
        gm->_towerParent = AddEmpty(root.transform(), "TowerParent")->transform();
        // The screens of the scene, when it has them (the HUD is made before the game manager).
        if (auto* hud = engine::FindObjectOfType<screens::MainHud>()) gm->hooks = hud->Hooks();
        if (auto* player = engine::FindObjectOfType<Player>()) gm->hooks.camera = player;
        gm->away.config = AwayEarningsConfig::Load();
        auto* boosters = root.AddComponent<BoosterService>();
        boosters->_offers = std::move(assets.boosterOffers);
        boosters->_rewardedUpgradeCooldown = assets.rewardedUpgradeCooldown;
        gm->boosters = boosters;
    }));
}

}  // namespace content
