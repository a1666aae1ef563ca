#pragma once
// The economic tuning of the whole game: the shared cost and profit tables, the product defaults,
// the milestone list, the upgrade templates, the manager's effect and the growth of prices per
// product position and per floor. Loaded from designer data (ProgressionData.h) and never changed
// while the game runs.
//
// The stats held here are templates: they never receive modifiers. Floors and product lines work
// on their own copies of them; the milestone list is shared by every product line.
//
// Prices: one cost table turns into every price through the multiplier
//   ProductMultiplier(floor, position) = nextProductMultiplier ^ (position + 2 × floor),
// so one floor step counts as two product steps. The next floor is priced from the cost table,
// the multiplier and a designer scale by the number of floors owned, so floors can be made to
// cost more than the multiplier alone gives and come further apart as the tower grows.
#include "economy/FixedStat.h"
#include "economy/FloorConfig.h"
#include "economy/LevelStat.h"
#include "economy/ShopUpgrade.h"
#include "economy/MilestoneContainer.h"

#include <memory>
#include <vector>

class GameProgressionConfig {
public:
    // x: the product position whose multiplier prices a manager; y: the cost table's level.
    struct Vector2Int {
        int x = 0;
        int y = 0;
        bool operator==(const Vector2Int&) const = default;
    };

    struct Fields {
        FloorConfigPtr defaultFirstFloor;  // the only shop offered while the tower is empty
        Kavo::EffectsSystem::LevelStat defaultProductUpgradeCost;
        Kavo::EffectsSystem::LevelStat defaultProductProfit;
        std::vector<Kavo::EffectsSystem::FixedStat> defaultProductDurations;  // seconds, by position
        Kavo::EffectsSystem::FixedStat defaultTipMaxMultiplier;
        Kavo::EffectsSystem::FixedStat defaultTipProbability;
        // The last milestone's level is every product's maximum level. Never null.
        std::shared_ptr<const idle::MilestoneContainer> defaultProductMilestones = std::make_shared<const idle::MilestoneContainer>();
        std::vector<ProceduralUpgrade> upgradeTemplates;
        float nextProductMultiplier = 20;
        int nextFloorBaseProductLevel = 20;
        // By the number of floors owned; 1 for every count unless configured.
        Kavo::EffectsSystem::LevelStat nextFloorPriceScale = UnitScale();
        Vector2Int managerPriceIndices;
        Kavo::EffectsSystem::EffectPtr defaultManagerEffects;  // never null once loaded
    };

    GameProgressionConfig();
    explicit GameProgressionConfig(Fields fields);

    const FloorConfigPtr& DefaultFirstFloor() const { return _defaultFirstFloor; }
    const Kavo::EffectsSystem::LevelStat& DefaultProductUpgradeCost() const { return _defaultProductUpgradeCost; }
    const Kavo::EffectsSystem::LevelStat& DefaultProductProfit() const { return _defaultProductProfit; }
    const std::vector<Kavo::EffectsSystem::FixedStat>& DefaultProductDurations() const { return _defaultProductDurations; }
    const Kavo::EffectsSystem::FixedStat& DefaultTipMaxMultiplier() const { return _defaultTipMaxMultiplier; }
    const Kavo::EffectsSystem::FixedStat& DefaultTipProbability() const { return _defaultTipProbability; }
    const idle::MilestoneContainer& DefaultProductMilestones() const { return *_defaultProductMilestones; }
    const std::vector<ProceduralUpgrade>& UpgradeTemplates() const { return _upgradeTemplates; }
    float NextProductMultiplier() const { return _nextProductMultiplier; }
    int NextFloorBaseProductLevel() const { return _nextFloorBaseProductLevel; }
    const Kavo::EffectsSystem::LevelStat& NextFloorPriceScale() const { return _nextFloorPriceScale; }
    const Kavo::EffectsSystem::EffectPtr& DefaultManagerEffects() const { return _defaultManagerEffects; }

    Vector2Int ManagerPriceIndices;

    // The growth factor of prices at a floor and product position (1 at floor 0, position 0).
    double ProductMultiplier(int floorIndex, int productIndex) const;
    // The price of the next floor when `floorCount` floors are owned; the first floor is free:
    //   cost table at nextFloorBaseProductLevel × ProductMultiplier(floorCount − 1, 1)
    //     × nextFloorPriceScale at level floorCount.
    double NextFloorPrice(int floorCount) const;
    double ManagerPrice(int floorIndex) const;
    // The price of a floor's upgrade copy: the cost table at `level` times the multiplier.
    double GetUpgradeCost(int level, int floorIndex, int productIndex) const;

    // A level stat worth 1 at every level: the floor price scale when none is configured.
    static Kavo::EffectsSystem::LevelStat UnitScale();

private:
    FloorConfigPtr _defaultFirstFloor;
    Kavo::EffectsSystem::LevelStat _defaultProductUpgradeCost;
    Kavo::EffectsSystem::LevelStat _defaultProductProfit;
    std::vector<Kavo::EffectsSystem::FixedStat> _defaultProductDurations;
    Kavo::EffectsSystem::FixedStat _defaultTipMaxMultiplier;
    Kavo::EffectsSystem::FixedStat _defaultTipProbability;
    std::shared_ptr<const idle::MilestoneContainer> _defaultProductMilestones;
    std::vector<ProceduralUpgrade> _upgradeTemplates;
    float _nextProductMultiplier = 20;
    int _nextFloorBaseProductLevel = 20;
    Kavo::EffectsSystem::LevelStat _nextFloorPriceScale;
    Kavo::EffectsSystem::EffectPtr _defaultManagerEffects;
};
