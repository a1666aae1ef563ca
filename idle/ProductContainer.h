#pragma once
// One product line of a floor: the product's level there and its three stats (sale price,
// upgrade cost, production time), all driven by the level and by effects. The play field makes
// one per product of its floor configuration, fills its stats from the progression defaults and
// brings it to its saved level; levelling up is bought in the product level popup.
#include <memory>

#include "economy/FixedStat.h"
#include "economy/IStatsHolder.h"
#include "economy/LevelStat.h"
#include "engine/Event.h"
#include "economy/ProductDefinition.h"
#include "economy/MilestoneContainer.h"

class FloorData;
class GameProgressionConfig;

namespace idle {

class ProductContainer final : public Kavo::EffectsSystem::IStatsHolder, public IMilestoneUser {
public:
    engine::Event<> LevelUp;  // after every level increase

    // Shared by every product line: the progression configuration's list.
    const MilestoneContainer* milestones = nullptr;
    ProductDefinitionPtr productDefinition;
    Kavo::EffectsSystem::FixedStat productionTime;  // "prod_time": seconds at the supply station
    Kavo::EffectsSystem::LevelStat upgradeCost;     // "upgrade_cost": base cost of the next level
    Kavo::EffectsSystem::LevelStat productPrice;    // "prod_price": base sale price

    // `progression` prices the line (its multiplier) and holds the milestone list.
    ProductContainer(int index, int floorIndex, std::shared_ptr<FloorData> fData, std::shared_ptr<const GameProgressionConfig> progression);
    // The effects system keeps the stats' addresses.
    ProductContainer(const ProductContainer&) = delete;
    ProductContainer& operator=(const ProductContainer&) = delete;

    int Index() const { return _index; }
    int FloorIndex() const { return _floorIndex; }
    int Level() const { return _level; }
    void SetLevelValue(int level) { _level = level; }  // the property's write; no events
    // The level of the last milestone; the milestone list must not be empty.
    int MaxLevel() const;
    bool IsMaxed() const { return Level() >= MaxLevel(); }

    // Price stat x the progression configuration's multiplier for (floor, position).
    double GetProductPrice() const;
    double GetUpgradeCost() const;
    // What the level after `level` would cost with the effects in force now (GetUpgradeCost at
    // the line's own level).
    double GetUpgradeCostAtLevel(int level) const;
    double GetProductionTime() const { return productionTime.Value(); }

    // One level up: stats, "product_upgrade" (and "product_maxed" / "product_milestone" with the
    // milestone's effects), the saved record, then LevelUp. Callers check IsMaxed and take the
    // cost first.
    void IncrementLevel();
    // Adds the milestone's effects: forceGlobal ones at the root of the effects tree, the others
    // here.
    void ApplyMilestone(const MilestoneEntry& milestone);

    // Effects with a condition apply only to the line selling that product id.
    bool Compatible(const Kavo::EffectsSystem::Effect& e) const override;
    const MilestoneContainer* GetMilestoneContainer() const override { return milestones; }
    const Kavo::EffectsSystem::StatTable& StatMembers() const override;

    const FloorData& Record() const { return *_floorData; }

private:
    double Multiplier() const;
    void SendEvent(const char* eventId, bool withLevel, int milestoneLevel = -1) const;

    std::shared_ptr<FloorData> _floorData;
    std::shared_ptr<const GameProgressionConfig> _progression;
    double _multiplier = 1.0;  // of the line's floor and place, from the progression
    int _index;
    int _floorIndex;
    int _level = 0;
};

}  // namespace idle
