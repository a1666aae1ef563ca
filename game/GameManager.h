#pragma once
// The component of the Game scene that owns the running game: the configuration assets, the saved
// game, the tower, the floor layouts and the wallet's operations with their feedback. It saves the
// game only when the application quits, when it goes to the background and at the next-level
// button; the saved game and the money are written together in one transaction.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Prefab.h"
#include "game/AwayEarnings.h"
#include "idle/FloorHost.h"
#include "records/GameData.h"
#include "game/ScreenHooks.h"

class BoosterService;
class GameProgressionConfig;
class FloorDictionary;
class LevelData;
class Tower;

namespace idle::items {
class StackingConfig;
}

// What the session has paid in, for reports and the autoplayer (not saved).
struct SessionStats {
    double earned = 0;       // every amount paid in through EarnCurrency
    std::int64_t sales = 0;  // customers who paid
    std::int64_t tipsCollected = 0;
    std::int64_t upgradesBought = 0;
    double awayEarned = 0;  // paid in by collecting earnings while away (not in `earned`)
};

class GameManager : public engine::Behaviour, public idle::IFloorHost {
public:
    // Set by the scene's template before creation completes.
    std::shared_ptr<idle::items::StackingConfig> _stackingConfig;
    std::shared_ptr<const GameProgressionConfig> _progressionConfig;
    std::shared_ptr<const ::FloorDictionary> _floorDictionary;
    engine::PrefabPtr _moneyEarnEffectTemplate;
    std::vector<std::string> _floorLayoutTemplates;  // the layout texts
    engine::Ref<engine::Transform> _towerParent;
    engine::PrefabPtr _towerTemplate;
    bool debugKeys = true;

    ScreenHooks hooks;
    SessionStats stats;

    GameData currentGameData;
    engine::Ref<Tower> currentTower;
    AwayEarnings away;  // its config is set by the scene's template
    // The boosters of the run, on the manager's object; resumed once the tower is built and
    // stored with the saved game. May be empty (a scene without boosters).
    engine::Ref<BoosterService> boosters;

    static GameManager* Instance();

    const GameProgressionConfig& ProgressionConfig() const;
    const ::FloorDictionary& FloorDictionary() const;
    const std::vector<std::string>& FloorLayoutTemplates() const { return _floorLayoutTemplates; }
    bool LevelLoaded() const { return _levelLoaded; }

    // The layout of template `index`, parsed on first use; the same object afterwards.
    std::shared_ptr<const LevelData> GetFloorLayout(int index);

    // Money, the saved game and the running boosters, in one transaction of the preferences store.
    void SaveGameData();
    // Earning refuses (with an error line) an amount that is not finite and ignores one of 0 or
    // less; spending refuses a price that is not payable. Neither lets money pass the range of a
    // double: the wallet always holds a finite amount of 0 or more.
    void EarnCurrency(double amount, glm::vec3 worldPosition, bool useAnim) override;
    bool SpendCurrency(double amount) override;
    bool HasCurrency(double amount) const;
    // A price that can be paid: finite and not negative. A price beyond the range of a double (the
    // next floor of a very tall tower) cannot; the floor purchase panel shows the top as reached.
    static bool IsPayable(double price);

    // Pays the offer of earnings while away in, times `multiplier` (2 after a rewarded video);
    // false when there is none.
    bool CollectAwayEarnings(double multiplier);

    // The floors' host (idle::IFloorHost): the session tallies, the configuration and the hooks.
    void RecordSale() override;
    void RecordTip() override;
    void RecordUpgradeBought() override;
    std::shared_ptr<const GameProgressionConfig> Progression() const override;
    const ::FloorDictionary& ShopCatalogue() const override;
    idle::IUpgradeIndicatorSource* UpgradeIndicators() const override;

    // The next-level button of the construction popup: raises the level and saves.
    void NextLevel();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    bool ChangeCurrency(double delta);
    void LoadMoney();
    void LoadGameData();

    bool _levelLoaded = false;
    std::vector<std::shared_ptr<const LevelData>> _floorLayouts;
};
