#include "game/GameManager.h"

#include <cmath>
#include <stdexcept>

#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "game/BoosterService.h"
#include "game/CurrentGame.h"
#include "game/Lazy.h"
#include "game/RecordText.h"
#include "game/SavedGame.h"
#include "game/Tower.h"
#include "idle/items/ItemPool.h"
#include "sdk/KavoCore.h"

GameManager* Lazy::gameManager = nullptr;

const GameProgressionConfig& Lazy::progressionConfig() {
    if (!gameManager) throw std::logic_error("Lazy.progressionConfig: there is no game manager");
    return gameManager->ProgressionConfig();
}

const FloorDictionary& Lazy::floorDictionary() {
    if (!gameManager) throw std::logic_error("Lazy.floorDictionary: there is no game manager");
    return gameManager->FloorDictionary();
}

namespace {

// A key under which a stored text that cannot be used is kept, stamped with the time, so that
// support can recover it: "<key>-unreadable-<yyyyMMddTHHmmssZ>".
std::string BackupKey(std::string_view key) {
    std::string stamp = engine::Clock::UtcNow().ToIso8601();
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    return std::string(key) + "-unreadable-" + stamp;
}

void KeepUnreadable(std::string_view key, const std::string& text, std::string_view why) {
    const std::string backup = BackupKey(key);
    engine::PlayerPrefs::SetString(backup, text);
    // Short texts (money) are named in the line; a whole saved game would drown the log.
    const std::string shown = text.size() <= 64 ? "\"" + text + "\"" : std::to_string(text.size()) + " characters";
    engine::Log::Error("[SAVE] The stored \"{0}\" ({1}) could not be used: {2}; it is kept under \"{3}\"", key, shown,
                       why, backup);
}

}  // namespace

GameManager* GameManager::Instance() { return Lazy::gameManager; }

const GameProgressionConfig& GameManager::ProgressionConfig() const {
    if (!_progressionConfig) throw std::logic_error("GameManager: no progression configuration is set");
    return *_progressionConfig;
}

const ::FloorDictionary& GameManager::FloorDictionary() const {
    if (!_floorDictionary) throw std::logic_error("GameManager: no floor dictionary is set");
    return *_floorDictionary;
}

void GameManager::Awake() {
    // Numbers are formatted and parsed invariantly everywhere (engine/Numbers), whatever the
    // device's regional settings: nothing to switch here.
    _levelLoaded = false;
    engine::Input::SetMultiTouchEnabled(false);
    engine::Engine::Current().time().targetFrameRate = 60;
    Lazy::gameManager = this;
    if (_stackingConfig) idle::items::ItemPool::SetStackingConfig(_stackingConfig);
    engine::PlayerPrefs::SetInt("user-rated", 1);
    _floorLayouts.assign(_floorLayoutTemplates.size(), nullptr);

    try {
        CurrentGame::LoadMoney();
    } catch (const MoneyTextError&) {
        KeepUnreadable(CurrentGame::MoneyKey, engine::PlayerPrefs::GetString(CurrentGame::MoneyKey),
                       "not a number");
        CurrentGame::SetMoney(0);
    }
    const double money = CurrentGame::money();
    if (!std::isfinite(money) || money < 0) {
        KeepUnreadable(CurrentGame::MoneyKey, engine::PlayerPrefs::GetString(CurrentGame::MoneyKey),
                       "not a usable amount");
        CurrentGame::SetMoney(0);
    }

    engine::DontDestroyOnLoad(gameObject());
    LoadGameData();
}

void GameManager::LoadGameData() {
    bool created = false;
    if (engine::PlayerPrefs::HasKey(SavedGame::Key)) {
        try {
            auto loaded = SavedGame::Load();
            currentGameData = std::move(*loaded);
            engine::Log::Info("[DEBUG] Loaded exising data");
        } catch (const std::exception& e) {
            KeepUnreadable(SavedGame::Key, engine::PlayerPrefs::GetString(SavedGame::Key), e.what());
            created = true;
        }
    } else {
        created = true;
    }
    if (created) {
        currentGameData = GameData::CreateDefault();
        currentGameData.levelData = GetFloorLayout(0);
        kavo::KavoCore::AnalyticsManager().LogEvent(
            {"LevelStarted_" + std::to_string(currentGameData.levelNo), 0.0f, std::nullopt});
    }
    if (!currentGameData.FirstTower()) {
        // A saved game without a tower has no floors to lose: the player starts on a new tower.
        engine::Log::Warning("[SAVE] The saved game has no tower; starting a new one");
        currentGameData.towerData.push_back(std::make_shared<TowerData>());
    }

    engine::GameObject* go = engine::Instantiate(_towerTemplate, _towerParent.Get());
    Tower* tower = go ? go->GetComponent<Tower>() : nullptr;
    if (!tower) throw std::logic_error("GameManager: the tower template has no Tower");
    currentTower = engine::Ref<Tower>(tower);
    tower->Init(*currentGameData.FirstTower());
    if (BoosterService* service = boosters.Get()) service->Init(*tower);
    _levelLoaded = true;
}

std::shared_ptr<const LevelData> GameManager::GetFloorLayout(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _floorLayoutTemplates.size())
        throw std::out_of_range("GameManager: there is no floor layout " + std::to_string(index));
    if (_floorLayouts.size() < _floorLayoutTemplates.size()) _floorLayouts.resize(_floorLayoutTemplates.size());
    auto& slot = _floorLayouts[static_cast<std::size_t>(index)];
    if (!slot)
        slot = std::make_shared<const LevelData>(ReadLevelData(_floorLayoutTemplates[static_cast<std::size_t>(index)],
                                                               "floor layout " + std::to_string(index)));
    return slot;
}

void GameManager::SaveGameData() {
    // The boosters are paid with the money stored here: they land together or not at all.
    engine::PreferencesTransaction transaction(engine::PlayerPrefs::Store());
    SavedGame::Store(currentGameData);
    if (const BoosterService* service = boosters.Get()) service->Store();
    transaction.Commit();
}

void GameManager::EarnCurrency(double amount, glm::vec3 worldPosition, bool useAnim) {
    if (!(amount > 0)) return;  // also refuses not-a-number
    if (!ChangeCurrency(amount)) return;
    stats.earned += amount;
    if (useAnim) {
        if (_moneyEarnEffectTemplate) {
            engine::GameObject* effect = engine::Instantiate(_moneyEarnEffectTemplate);
            effect->transform()->SetPosition(worldPosition + glm::vec3(0, 1, 0));
        }
        if (hooks.moneyFeedback) hooks.moneyFeedback->ShowEarned(amount, worldPosition.x, worldPosition.y, worldPosition.z);
    }
    engine::Haptics::Light();
}

bool GameManager::SpendCurrency(double amount) { return ChangeCurrency(-amount); }

bool GameManager::HasCurrency(double amount) const { return amount <= CurrentGame::money(); }

bool GameManager::ChangeCurrency(double delta) {
    const double next = CurrentGame::money() + delta;
    if (!(next >= 0)) return false;
    CurrentGame::SetMoney(next);
    return true;
}

void GameManager::NextLevel() {
    ++currentGameData.levelNo;
    SaveGameData();
}

void GameManager::Update() {
    if (!debugKeys) return;
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::Space)) CurrentGame::SetMoney(CurrentGame::money() + 100000);
    auto& time = engine::Engine::Current().time();
    if (Input::GetKeyDown(KeyCode::RightArrow)) time.timeScale *= 2;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) time.timeScale /= 2;
    (void)Input::GetKeyDown(KeyCode::P);
}

void GameManager::OnDestroy() {
    if (Lazy::gameManager == this) Lazy::gameManager = nullptr;
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused && _levelLoaded) SaveGameData();
}

void GameManager::OnApplicationQuit() {
    if (_levelLoaded) SaveGameData();
}
