/*
 * Keeps one product line's level and turns its stats into the prices and costs the game charges.
 * Every price is a stat value times a multiplier fixed at construction, so effects move the stat
 * and never the multiplier. A level increase runs through the stats, the analytics events, any
 * milestone effects and the saved floor record, and tells listeners last. The milestone list is
 * borrowed from the progression configuration, which the line keeps alive by sharing its
 * ownership.
 */
#include "idle/ProductContainer.h"

#include <stdexcept>

#include "economy/EffectsSystem.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "records/GameData.h"
#include "sdk/VastrelEvent.h"

namespace idle {

using Kavo::EffectsSystem::EffectsSystem;
using Kavo::EffectsSystem::StatMember;
using Kavo::EffectsSystem::StatTable;

ProductContainer::ProductContainer(int index, int floorIndex, std::shared_ptr<FloorData> fData,
                                   std::shared_ptr<const GameProgressionConfig> progression)
    : _floorData(std::move(fData)), _progression(std::move(progression)), _index(index), _floorIndex(floorIndex) {
    // Without a progression the pointer stays null, the multiplier is 1.0 and MaxLevel throws.
    if (_progression) milestones = &_progression->DefaultProductMilestones();
    // Fixed for the line's life (the configuration is shared and never changes): worked out once,
    // not at every price and cost asked for.
    _multiplier = _progression ? _progression->ProductMultiplier(_floorIndex, _index) : 1.0;
}

const StatTable& ProductContainer::StatMembers() const {
    // Built on the first call and shared by all lines: the entries are pointers to members, so one
    // table serves every instance.
    static const StatTable table("ProductContainer", {
                                                         StatMember("productionTime", &ProductContainer::productionTime, "prod_time"),
                                                         StatMember("upgradeCost", &ProductContainer::upgradeCost, "upgrade_cost"),
                                                         StatMember("productPrice", &ProductContainer::productPrice, "prod_price"),
                                                     });
    return table;
}

int ProductContainer::MaxLevel() const {
    if (!milestones || milestones->Milestones().empty())
        throw std::logic_error("ProductContainer: the milestone list is empty, so no product has a maximum level");
    // Taking the last entry as the maximum relies on the list being in ascending level order.
    return milestones->Milestones().back().Level();
}

double ProductContainer::Multiplier() const { return _multiplier; }

double ProductContainer::GetProductPrice() const { return productPrice.Value() * Multiplier(); }

double ProductContainer::GetUpgradeCost() const { return upgradeCost.Value() * Multiplier(); }

double ProductContainer::GetUpgradeCostAtLevel(int level) const {
    // The line's own level uses the stat's current value; only other levels are worked out
    // separately. Both paths apply the same multiplier.
    if (level == _level) return GetUpgradeCost();
    return upgradeCost.GetValueForLevel(level) * Multiplier();
}

bool ProductContainer::Compatible(const Kavo::EffectsSystem::Effect& e) const {
    // An effect without a condition fits every line. One with a condition is refused while the
    // line has no product definition.
    if (e.condition.empty()) return true;
    return productDefinition && e.condition == productDefinition->ProductId();
}

void ProductContainer::ApplyMilestone(const MilestoneEntry& milestone) {
    for (const auto& effect : milestone.Effects()) {
        if (!effect) continue;
        EffectsSystem::AddEffect(effect, effect->forceGlobal ? nullptr : this);
    }
}

void ProductContainer::SendEvent(const char* eventId, bool withLevel, int milestoneLevel) const {
    kavo::VastrelParameters params{{"floor_index", std::int32_t(_floorIndex)}, {"product_index", std::int32_t(_index)}};
    if (withLevel) params.emplace_back("level", std::int32_t(_level));
    // The default of -1 leaves the parameter out; a milestone at level 0 would still be sent.
    if (milestoneLevel >= 0) params.emplace_back("milestone_level", std::int32_t(milestoneLevel));
    // A record without a shop id sends no "floor_id" (the service drops null values).
    if (_floorData && _floorData->floorConfigId) params.emplace_back("floor_id", *_floorData->floorConfigId);
    else params.emplace_back("floor_id", nullptr);
    kavo::VastrelEvent::LogEvent(eventId, params);
}

void ProductContainer::IncrementLevel() {
    // The level goes up before anything else, so the events, the milestone lookup and the saved
    // record all see the new value.
    ++_level;
    SetLevel(_level);
    SendEvent("product_upgrade", true);
    if (_level == MaxLevel()) SendEvent("product_maxed", false);
    if (const MilestoneEntry* milestone = GetMilestoneAtLevel(_level)) {
        SendEvent("product_milestone", false, milestone->Level());
        engine::Log::Info("Milestone applied");
        ApplyMilestone(*milestone);
        engine::Haptics::Medium();
    }
    // An index outside the saved list leaves the record as it is: with 3 saved levels, index 3 is
    // not written.
    if (_floorData && _index >= 0 && _index < static_cast<int>(_floorData->productLevels.size()))
        _floorData->productLevels[static_cast<std::size_t>(_index)] = _level;
    LevelUp();
}

}  // namespace idle
