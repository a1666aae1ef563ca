/*
 * Turns one cost table into the prices of floors, managers and upgrades. Each price reads the
 * table at a level and multiplies the value by ProductMultiplier; the floor price also applies its
 * own scale. Reading through GetValueForLevel leaves the table's current level alone.
 */
#include "economy/GameProgressionConfig.h"

#include <cmath>

GameProgressionConfig::GameProgressionConfig() : GameProgressionConfig(Fields{}) {}

// A null milestone list or manager effect is replaced by an empty one; DefaultProductMilestones()
// relies on this when it dereferences its pointer.
GameProgressionConfig::GameProgressionConfig(Fields fields)
    : ManagerPriceIndices(fields.managerPriceIndices),
      _defaultFirstFloor(std::move(fields.defaultFirstFloor)),
      _defaultProductUpgradeCost(fields.defaultProductUpgradeCost),
      _defaultProductProfit(fields.defaultProductProfit),
      _defaultProductDurations(std::move(fields.defaultProductDurations)),
      _defaultTipMaxMultiplier(fields.defaultTipMaxMultiplier),
      _defaultTipProbability(fields.defaultTipProbability),
      _defaultProductMilestones(fields.defaultProductMilestones ? std::move(fields.defaultProductMilestones)
                                                                : std::make_shared<const idle::MilestoneContainer>()),
      _upgradeTemplates(std::move(fields.upgradeTemplates)),
      _nextProductMultiplier(fields.nextProductMultiplier),
      _nextFloorBaseProductLevel(fields.nextFloorBaseProductLevel),
      _nextFloorPriceScale(fields.nextFloorPriceScale),
      _defaultManagerEffects(fields.defaultManagerEffects ? std::move(fields.defaultManagerEffects)
                                                          : std::make_shared<Kavo::EffectsSystem::Effect>()) {}

double GameProgressionConfig::ProductMultiplier(int floorIndex, int productIndex) const {
    // The float setting widened to double, raised to an integer power: 20 gives exact powers.
    const int exponent = productIndex + 2 * floorIndex;
    // With a multiplier of 20, floor 1 at position 1 has exponent 1 + 2 × 1 = 3, a factor of 8000.
    return std::pow(static_cast<double>(_nextProductMultiplier), exponent);
}

double GameProgressionConfig::NextFloorPrice(int floorCount) const {
    if (floorCount <= 0) return 0;
    // With 3 floors owned and a multiplier of 20 the exponent is 1 + 2 × 2 = 5, so the table value
    // grows 3,200,000-fold before the scale at level 3 applies.
    return _defaultProductUpgradeCost.GetValueForLevel(_nextFloorBaseProductLevel) * ProductMultiplier(floorCount - 1, 1) *
           _nextFloorPriceScale.GetValueForLevel(floorCount);
}

Kavo::EffectsSystem::LevelStat GameProgressionConfig::UnitScale() {
    // Without a formula a level stat keeps its last point's value past it.
    return Kavo::EffectsSystem::LevelStat({{0, 1}});
}

double GameProgressionConfig::ManagerPrice(int floorIndex) const {
    // The table level is the same for every floor, so only the multiplier separates manager
    // prices: at 20, one floor further costs 400 times as much.
    return _defaultProductUpgradeCost.GetValueForLevel(ManagerPriceIndices.y) * ProductMultiplier(floorIndex, ManagerPriceIndices.x);
}

double GameProgressionConfig::GetUpgradeCost(int level, int floorIndex, int productIndex) const {
    return _defaultProductUpgradeCost.GetValueForLevel(level) * ProductMultiplier(floorIndex, productIndex);
}
