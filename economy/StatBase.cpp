#include "economy/StatBase.h"

#include <algorithm>

namespace Kavo::EffectsSystem {

void StatBase::SortModifiersByType() const {
    // Stable insertion sort: no allocation, linear on the usual already-sorted list, and the
    // order within a type stays the order of arrival, so sums come out the same every time.
    for (std::size_t i = 1; i < modifiers.size(); ++i) {
        if (modifiers[i - 1].type <= modifiers[i].type) continue;
        Modifier moving = std::move(modifiers[i]);
        std::size_t j = i;
        while (j > 0 && modifiers[j - 1].type > moving.type) {
            modifiers[j] = std::move(modifiers[j - 1]);
            --j;
        }
        modifiers[j] = std::move(moving);
    }
}

double StatBase::StatCalculation(double baseValue) const {
    // Two passes over the list give exactly the sum and product that one pass over the type-sorted
    // list gives, without touching the list (GetValueForLevel must not change anything).
    double v = baseValue;
    for (const Modifier& m : modifiers) {
        if (m.type == Modifier::Type::Fixed) v = m.Apply(v);
    }
    for (const Modifier& m : modifiers) {
        if (m.type == Modifier::Type::Multiplier) v = m.Apply(v);
    }
    return v;
}

void StatBase::Recalculate() const {
    SortModifiersByType();
    const double previous = _currentValue;
    const double current = StatCalculation(BaseValue());
    _currentValue = current;
    // Cleared before the event: a handler that reads Value() gets the new value instead of
    // recursing into another recalculation, and a change a handler makes stays marked.
    _dirty = false;
    StatChanged(previous, current);
}

void StatBase::AddModifier(const Modifier& newModifier, bool applyImmediate) {
    modifiers.push_back(newModifier);
    if (applyImmediate) Recalculate();
    else _dirty = true;
    ModifierAdded(newModifier);
}

void StatBase::RemoveModifier(const Modifier& modifier, bool applyImmediate) {
    const auto it = std::find(modifiers.begin(), modifiers.end(), modifier);
    if (it == modifiers.end()) return;
    // The caller's modifier may be the very element being erased.
    const Modifier removed = *it;
    modifiers.erase(it);
    if (applyImmediate) Recalculate();
    else _dirty = true;
    ModifierRemoved(removed);
}

void StatBase::UnlinkEvents() {
    StatChanged.Clear();
    ModifierAdded.Clear();
    ModifierRemoved.Clear();
}

}  // namespace Kavo::EffectsSystem
