/*
 * Loads the wallet and the saved game at startup, builds the tower from the game data, and
 * afterwards changes the money and writes everything back. Awake publishes the instance, then
 * calls LoadMoney and LoadGameData; the latter ends by initialising the tower, the boosters and
 * the away earnings in that order, since the last two are given the built tower. Stored text that
 * cannot be used is copied to a backup key. Earning, spending and collecting go through
 * ChangeCurrency, which keeps the balance finite and at 0 or more.
 */
#include "game/GameManager.h"

#include <cmath>
#include <limits>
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
#include "engine/Numbers.h"
#include "engine/Preferences.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "game/BoosterService.h"
#include "records/CurrentGame.h"
#include "game/Lazy.h"
#include "records/RecordText.h"
#include "game/SaveRepair.h"
#include "records/SavedGame.h"
#include "game/Tower.h"
#include "idle/items/ItemPool.h"
#include "sdk/KavoCore.h"

namespace {

// A key under which a stored text that cannot be used as it is is kept, stamped with the time, so
// that support can recover it: "<key>-unreadable-<yyyyMMddTHHmmssZ>" (with "-2", "-3"... when a
// backup of that second exists already).
std::string BackupKey(std::string_view key) {
    std::string stamp = engine::Clock::UtcNow().ToIso8601();
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    const std::string base = std::string(key) + "-unreadable-" + stamp;
    std::string candidate = base;
    for (int n = 2; engine::PlayerPrefs::HasKey(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Keeps the original under a backup key first, then logs once what was wrong and what was done.
// A backup that cannot be written (a full disk) is said in the same line; the game still starts.
void KeepOriginal(std::string_view key, const std::string& text, std::string_view what) {
    std::string backup = BackupKey(key);
    try {
        engine::PlayerPrefs::SetString(backup, text);
        // From here the variable no longer holds the key but the clause of the log line that tells
        // where the text went.
        backup = "it is kept under \"" + backup + "\"";
    } catch (const std::exception& e) {
        backup = std::string("it could not be kept: ") + e.what();
    }
    // Short texts (money) are named in the line; a whole saved game would drown the log.
    const std::string shown = text.size() <= 64 ? "\"" + text + "\"" : std::to_string(text.size()) + " characters";
    engine::Log::Error("[SAVE] The stored \"{0}\" ({1}) could not be used as it was: {2}; {3}", key, shown, what, backup);
}

// The separator goes in only once there is text before it: "a" and "b" give "a; b", and an empty
// list gives an empty text.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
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
    // From here on Instance() returns this object, already while the tower is being built below.
    Lazy::gameManager = this;
    if (_stackingConfig) idle::items::ItemPool::SetStackingConfig(_stackingConfig);
    engine::PlayerPrefs::SetInt("user-rated", 1);
    // The player's stored vibration switch holds from the first frame, not only after a toggle.
    engine::Haptics::SetEnabled(CurrentGame::vibrate());
    _floorLayouts.assign(_floorLayoutTemplates.size(), nullptr);

    LoadMoney();
    engine::DontDestroyOnLoad(gameObject());
    LoadGameData();
}

void GameManager::LoadMoney() {
    const std::string key(CurrentGame::MoneyKey);
    std::string original;
    std::string problem;
    try {
        switch (CurrentGame::LoadMoney()) {
            case CurrentGame::StoredMoney::Absent:
            case CurrentGame::StoredMoney::Text: break;
            case CurrentGame::StoredMoney::Number:
                // An older or outside writer stored the amount as a number: it is that amount.
                original = CurrentGame::MoneyText(CurrentGame::money());
                problem = "stored as a number, not as text; read as " + original;
                break;
        }
    } catch (const MoneyTextError&) {
        // The text is taken before the money is set to 0, so that the backup holds what was
        // stored.
        original = engine::PlayerPrefs::GetString(key);
        problem = "not a number; money starts at 0";
        CurrentGame::SetMoney(0);
    }
    const double money = CurrentGame::money();
    // An amount that was read without an error can still be unusable: at -5 or infinity the wallet
    // restarts at 0.
    if (!std::isfinite(money) || money < 0) {
        // An entry stored as a number has filled `original` above; otherwise the stored text is
        // read now, before SetMoney, with the formatted amount as the default.
        if (original.empty()) original = engine::PlayerPrefs::GetString(key, CurrentGame::MoneyText(money));
        problem = "not a usable amount; money starts at 0";
        CurrentGame::SetMoney(0);
    }
    if (!problem.empty()) KeepOriginal(key, original, problem);
}

void GameManager::LoadGameData() {
    bool created = false;
    if (engine::PlayerPrefs::HasKey(SavedGame::Key)) {
        // Read before loading and repairing, because both backups below must hold the text as it
        // was stored, not the repaired state.
        const std::string text = engine::PlayerPrefs::GetString(SavedGame::Key);
        try {
            std::vector<std::string> dropped;
            auto loaded = SavedGame::Load(dropped);
            currentGameData = std::move(*loaded);
            std::vector<std::string> repairs;
            for (const std::string& d : dropped) repairs.push_back(d + ": the shipped layout takes its place");
            for (std::string& r : RepairSavedGame(currentGameData, FloorDictionary(), ProgressionConfig())) repairs.push_back(std::move(r));
            // Runs after the repair, and fills in the layout only when the loader reported
            // something dropped.
            if (currentGameData.levelData == nullptr && !dropped.empty()) currentGameData.levelData = GetFloorLayout(0);
            if (!repairs.empty()) KeepOriginal(SavedGame::Key, text, Joined(repairs));
            engine::Log::Info("[DEBUG] Loaded exising data");
        } catch (const std::exception& e) {
            KeepOriginal(SavedGame::Key, text, std::string(e.what()) + "; a new game starts");
            created = true;
        }
    } else {
        created = true;
    }
    if (created) {
        // Replaces the whole state, including what the load has already moved in when the repair
        // throws after it.
        currentGameData = GameData::CreateDefault();
        currentGameData.levelData = GetFloorLayout(0);
        kavo::KavoCore::AnalyticsManager().LogEvent({"LevelStarted_" + std::to_string(currentGameData.levelNo), 0.0f, std::nullopt});
    }

    engine::GameObject* go = engine::Instantiate(_towerTemplate, _towerParent.Get());
    Tower* tower = go ? go->GetComponent<Tower>() : nullptr;
    if (!tower) throw std::logic_error("GameManager: the tower template has no Tower");
    currentTower = engine::Ref<Tower>(tower);
    tower->Init(*currentGameData.FirstTower());
    if (BoosterService* service = boosters.Get()) service->Init(*tower);
    // Set only once the tower and the boosters are initialised. The pause and quit handlers save
    // nothing before this, so after a startup that throws earlier they do not write a half-built
    // game over the stored one.
    _levelLoaded = true;
    away.Start(*tower);
}

std::shared_ptr<const LevelData> GameManager::GetFloorLayout(int index) {
    // With 3 templates, 0 to 2 are accepted, while -1 and 3 throw.
    if (index < 0 || static_cast<std::size_t>(index) >= _floorLayoutTemplates.size())
        throw std::out_of_range("GameManager: there is no floor layout " + std::to_string(index));
    // Covers a call that comes before Awake has sized the list.
    if (_floorLayouts.size() < _floorLayoutTemplates.size()) _floorLayouts.resize(_floorLayoutTemplates.size());
    auto& slot = _floorLayouts[static_cast<std::size_t>(index)];
    // When parsing throws, the slot stays null and the next request parses again.
    if (!slot)
        slot = std::make_shared<const LevelData>(
            ReadLevelData(_floorLayoutTemplates[static_cast<std::size_t>(index)], "floor layout " + std::to_string(index)));
    return slot;
}

void GameManager::SaveGameData() {
    // The boosters are paid with the money stored here, and the save's time goes with the save
    // (the next start counts the time away from it): they land together or not at all.
    engine::PreferencesTransaction transaction(engine::PlayerPrefs::Store());
    SavedGame::Store(currentGameData);
    if (const BoosterService* service = boosters.Get()) service->Store();
    away.Store();
    // Reached only when none of the stores above has thrown; an exception leaves the function with
    // the transaction uncommitted.
    transaction.Commit();
}

bool GameManager::CollectAwayEarnings(double multiplier) {
    const double amount = away.Collect(multiplier);
    // The form !(amount > 0) refuses NaN as well, which a test for amount <= 0 would let through.
    if (!(amount > 0) || !ChangeCurrency(amount)) return false;
    stats.awayEarned += amount;
    engine::Haptics::Light();
    return true;
}

bool GameManager::IsPayable(double price) { return std::isfinite(price) && price >= 0; }

void GameManager::EarnCurrency(double amount, glm::vec3 worldPosition, bool useAnim) {
    if (!std::isfinite(amount)) {
        engine::Log::Error("[MONEY] Refused to earn {0}: not a finite amount", engine::FormatDouble(amount));
        return;
    }
    if (!(amount > 0)) return;
    // The tally, the effects and the haptic pulse follow only after the wallet has accepted the
    // amount, so a refused payment does not show up in any of them.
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

bool GameManager::SpendCurrency(double amount) {
    // Without this check a negative price would pay money in: -50 would reach ChangeCurrency as
    // +50.
    if (!IsPayable(amount)) {
        engine::Log::Error("[MONEY] Refused to spend {0}: a price is a finite amount of 0 or more", engine::FormatDouble(amount));
        return false;
    }
    // Whether the wallet can cover the price is decided there: with 100 in it, a price of 100
    // leaves 0 and passes, while 120 would leave -20 and returns false.
    return ChangeCurrency(-amount);
}

void GameManager::RecordSale() { ++stats.sales; }
void GameManager::RecordTip() { ++stats.tipsCollected; }
void GameManager::RecordUpgradeBought() { ++stats.upgradesBought; }

// Hands out the pointer as it is, null included, where ProgressionConfig() throws when none is
// set.
std::shared_ptr<const GameProgressionConfig> GameManager::Progression() const { return _progressionConfig; }
const ::FloorDictionary& GameManager::ShopCatalogue() const { return FloorDictionary(); }
idle::IUpgradeIndicatorSource* GameManager::UpgradeIndicators() const { return hooks.upgradeIndicators; }

// An amount equal to the balance counts as covered, in line with SpendCurrency, which may leave 0.
// One that is not payable gives false without an error line.
bool GameManager::HasCurrency(double amount) const { return IsPayable(amount) && amount <= CurrentGame::money(); }

// Both checks look at the sum before SetMoney is called, so a false return means the money is
// unchanged.
bool GameManager::ChangeCurrency(double delta) {
    const double next = CurrentGame::money() + delta;
    // The negated comparison also catches NaN. A sum below 0 is refused without a log line, as it
    // is simply a price the player cannot pay; positive infinity passes here and is refused below.
    if (!(next >= 0)) return false;
    if (!std::isfinite(next)) {
        // The wallet would pass the range of a double: the amount is not paid in, and the money
        // the player has stays what it is.
        engine::Log::Error("[MONEY] Refused to add {0} to {1}: the sum is beyond the range of the wallet", engine::FormatDouble(delta),
                           engine::FormatDouble(CurrentGame::money()));
        return false;
    }
    CurrentGame::SetMoney(next);
    return true;
}

void GameManager::NextLevel() {
    // At the largest int the level stays as it is, because raising it would overflow, which is
    // undefined for a signed type. The game is saved either way.
    if (currentGameData.levelNo < std::numeric_limits<int>::max()) ++currentGameData.levelNo;
    SaveGameData();
}

void GameManager::Update() {
    // Comes before the debugKeys return, so the away earnings are updated with the debug keys
    // switched off too.
    if (Tower* tower = currentTower.Get()) away.Update(*tower, engine::Time::deltaTime());
    if (!debugKeys) return;
    using engine::Input;
    using engine::KeyCode;
    // This sets the money directly, past the checks of ChangeCurrency, so it tests for itself that
    // the sum is finite.
    if (Input::GetKeyDown(KeyCode::Space) && std::isfinite(CurrentGame::money() + 100000))
        CurrentGame::SetMoney(CurrentGame::money() + 100000);
    auto& time = engine::Engine::Current().time();
    // Each press works on the current scale: from 1, two presses to the right give 4, and one to
    // the left then gives 2.
    if (Input::GetKeyDown(KeyCode::RightArrow)) time.timeScale *= 2;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) time.timeScale /= 2;
    (void)Input::GetKeyDown(KeyCode::P);
}

void GameManager::OnDestroy() {
    // Cleared only while it still points here: if another manager has registered itself in its own
    // Awake, destroying this one must not unregister that one.
    if (Lazy::gameManager == this) Lazy::gameManager = nullptr;
}

// Both directions are ignored until loading has finished. After that, pausing saves, and coming
// back hands the tower to the away earnings if it still exists.
void GameManager::OnApplicationPause(bool paused) {
    if (!_levelLoaded) return;
    if (paused) SaveGameData();
    else if (Tower* tower = currentTower.Get()) away.Resume(*tower);
}

void GameManager::OnApplicationQuit() {
    if (_levelLoaded) SaveGameData();
}
