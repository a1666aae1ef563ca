/*
 * Builds the per-class list of stat members and ties a holder's lifetime to its registration.
 */
#include "economy/IStatsHolder.h"

#include "economy/EffectsSystem.h"

#include <unordered_set>

namespace Kavo::EffectsSystem {

StatTable::StatTable(std::string className, std::vector<StatField> own, const StatTable* base)
    : className_(std::move(className)), fields_(std::move(own)) {
    if (base) fields_.insert(fields_.end(), base->fields_.begin(), base->fields_.end());
    std::unordered_set<std::string> ids;
    // Checked after the merge, so a derived member whose id repeats a base member's is refused
    // too.
    for (const StatField& field : fields_) {
        if (!ids.insert(field.Id()).second) {
            throw StatTableError("stat holder " + className_ + ": two stat members have the id \"" + field.Id() +
                                 "\" (second: " + field.memberName + ")");
        }
    }
}

const StatTable& StatTable::Empty() {
    static const StatTable empty;
    return empty;
}

// Derived members are already destroyed here, so the stats must not be touched and StatMembers()
// can't be called any more.
IStatsHolder::~IStatsHolder() { EffectsSystem::Unregister(*this, /*keepChildren=*/true); }

bool IStatsHolder::Compatible(const Effect&) const { return true; }

void IStatsHolder::SetLevel(int level) { EffectsSystem::SetLevel(*this, level); }

}  // namespace Kavo::EffectsSystem
