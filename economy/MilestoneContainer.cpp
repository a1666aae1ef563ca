/*
 * Answers questions about a user's milestones by scanning the container's list. Entries are
 * returned as pointers into that list, with null for no such milestone. Tier lookups stop at the
 * first higher level and so rely on ascending order.
 */
#include "economy/MilestoneContainer.h"

namespace idle {

const std::vector<MilestoneEntry>& IMilestoneUser::List() const {
    static const std::vector<MilestoneEntry> none;
    const MilestoneContainer* c = GetMilestoneContainer();
    return c ? c->Milestones() : none;
}

int IMilestoneUser::MilestoneCount() const { return static_cast<int>(List().size()); }

// With milestones at 10, 25 and 50, level 25 gives 2: a milestone counts as reached at its own
// level.
int IMilestoneUser::GetMilestoneTier(int level) const {
    const auto& list = List();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Level() > level) return static_cast<int>(i);
    return static_cast<int>(list.size());
}

const MilestoneEntry* IMilestoneUser::GetMilestoneAtIndex(int index) const {
    const auto& list = List();
    // PreviousMilestone() passes −1 below the first milestone and NextMilestone() the list size
    // past the last; both end here as null.
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

const MilestoneEntry* IMilestoneUser::GetMilestoneAtLevel(int level) const {
    for (const MilestoneEntry& e : List())
        if (e.Level() == level) return &e;
    return nullptr;
}

const MilestoneEntry* IMilestoneUser::PreviousMilestone(int level) const { return GetMilestoneAtIndex(GetMilestoneTier(level) - 1); }

const MilestoneEntry* IMilestoneUser::NextMilestone(int level) const { return GetMilestoneAtIndex(GetMilestoneTier(level)); }

std::vector<const MilestoneEntry*> IMilestoneUser::MilestonesAtRange(int prev, int next) const {
    std::vector<const MilestoneEntry*> out;
    // Excluding prev and including next lets consecutive ranges meet without reporting a milestone
    // twice.
    for (const MilestoneEntry& e : List())
        if (e.Level() > prev && e.Level() <= next) out.push_back(&e);
    return out;
}

std::vector<const MilestoneEntry*> IMilestoneUser::MilestonesUntil(int next) const {
    std::vector<const MilestoneEntry*> out;
    for (const MilestoneEntry& e : List())
        if (e.Level() <= next) out.push_back(&e);
    return out;
}

}  // namespace idle
