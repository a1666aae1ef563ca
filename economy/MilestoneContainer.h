#pragma once
// Milestones of a product line: levels at which effects are applied (and rewards carried for the
// screens). One list is shared by every product line of the game; its last entry's level is every
// product's maximum level.
#include <string>
#include <vector>

#include "economy/Effect.h"

namespace idle {

class Reward {
public:
    Reward() = default;
    Reward(std::string rewardType, float amount) : _rewardType(std::move(rewardType)), _amount(amount) {}

    const std::string& RewardType() const { return _rewardType; }
    float Amount() const { return _amount; }

    std::string _rewardType;
    float _amount = 0;
};

class MilestoneEntry {
public:
    MilestoneEntry() = default;
    MilestoneEntry(int level, std::vector<Kavo::EffectsSystem::EffectPtr> effects, std::vector<Reward> rewards = {})
        : _level(level), _rewards(std::move(rewards)), _effects(std::move(effects)) {}

    int Level() const { return _level; }
    const std::vector<Reward>& Rewards() const { return _rewards; }
    const std::vector<Kavo::EffectsSystem::EffectPtr>& Effects() const { return _effects; }

    int _level = 0;
    std::vector<Reward> _rewards;
    std::vector<Kavo::EffectsSystem::EffectPtr> _effects;
};

// Entries in ascending level order (configuration data; never changed at run time).
class MilestoneContainer {
public:
    MilestoneContainer() = default;
    explicit MilestoneContainer(std::vector<MilestoneEntry> milestones) : _milestones(std::move(milestones)) {}

    const std::vector<MilestoneEntry>& Milestones() const { return _milestones; }

    std::vector<MilestoneEntry> _milestones;
};

// The milestone queries of anything that follows a milestone list. Entries are returned as
// pointers into the list (null for "none"); the list outlives its users.
class IMilestoneUser {
public:
    virtual ~IMilestoneUser() = default;
    virtual const MilestoneContainer* GetMilestoneContainer() const = 0;

    int MilestoneCount() const;
    // Index of the first entry whose level is greater than `level` (the entry count if none).
    int GetMilestoneTier(int level) const;
    const MilestoneEntry* GetMilestoneAtIndex(int index) const;
    const MilestoneEntry* GetMilestoneAtLevel(int level) const;
    // The entry just below the tier of `level`; none at tier 0.
    const MilestoneEntry* PreviousMilestone(int level) const;
    // The entry at the tier of `level`; none past the end.
    const MilestoneEntry* NextMilestone(int level) const;
    // Entries with prev < level <= next, in list order.
    std::vector<const MilestoneEntry*> MilestonesAtRange(int prev, int next) const;
    // Entries with level <= next, in list order.
    std::vector<const MilestoneEntry*> MilestonesUntil(int next) const;

private:
    const std::vector<MilestoneEntry>& List() const;
};

}  // namespace idle
