/*
 * Writes the base number behind a fixed stat: assignment leaves the recalculation to a later read,
 * an update lets the caller choose.
 */
#include "economy/FixedStat.h"

namespace Kavo::EffectsSystem {

FixedStat& FixedStat::operator=(const FixedStat& other) {
    if (this != &other) {
        _baseValue = other._baseValue;
        MarkDirty();
    }
    return *this;
}

void FixedStat::UpdateBaseValue(double value, bool applyImmediate) {
    _baseValue = value;
    if (applyImmediate) Recalculate();
    else MarkDirty();
}

}  // namespace Kavo::EffectsSystem
