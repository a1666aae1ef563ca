// The game manager's access point and wallet operations. Loading and saving the game, the tower
// and the debug keys are the manager's own start-up work and are not here yet: until then the
// manager only registers itself and pays money in and out.
#include "game/GameManager.h"

#include <cmath>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Haptics.h"
#include "engine/Transform.h"
#include "game/CurrentGame.h"
#include "game/Lazy.h"
#include "idle/items/ItemPool.h"

GameManager* GameManager::Instance() { return Lazy::gameManager; }

const GameProgressionConfig& GameManager::ProgressionConfig() const {
    if (!_progressionConfig) throw std::logic_error("GameManager: no progression configuration is set");
    return *_progressionConfig;
}

const FloorDictionary& GameManager::FloorDictionary() const {
    if (!_floorDictionary) throw std::logic_error("GameManager: no floor dictionary is set");
    return *_floorDictionary;
}

void GameManager::Awake() {
    Lazy::gameManager = this;
    if (_stackingConfig) idle::items::ItemPool::SetStackingConfig(_stackingConfig);
}

void GameManager::Update() {}

void GameManager::OnDestroy() {
    if (Lazy::gameManager == this) Lazy::gameManager = nullptr;
}

void GameManager::OnApplicationPause(bool /*paused*/) {}

void GameManager::OnApplicationQuit() {}

bool GameManager::ChangeCurrency(double delta) {
    const double result = CurrentGame::money() + delta;
    if (!(result >= 0)) return false;
    CurrentGame::SetMoney(result);
    return true;
}

bool GameManager::SpendCurrency(double amount) {
    if (!HasCurrency(amount)) return false;
    return ChangeCurrency(-amount);
}

bool GameManager::HasCurrency(double amount) const { return amount <= CurrentGame::money(); }

void GameManager::EarnCurrency(double amount, glm::vec3 worldPosition, bool useAnim) {
    if (!(amount > 0)) return;  // also not-a-number
    if (!ChangeCurrency(amount)) return;
    stats.earned += amount;
    if (useAnim) {
        if (_moneyEarnEffectTemplate)
            if (engine::GameObject* effect = engine::Instantiate(_moneyEarnEffectTemplate))
                effect->transform()->SetPosition(worldPosition + glm::vec3(0.0f, 1.0f, 0.0f));
        if (hooks.moneyFeedback) hooks.moneyFeedback->ShowEarned(amount, worldPosition.x, worldPosition.y, worldPosition.z);
    }
    engine::Haptics::Light();
}
