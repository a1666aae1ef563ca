#pragma once
// A tunable number of the simulation: a base value combined with the modifiers that effects add.
//
// Value = (base + sum of Fixed amounts) × product of Multiplier amounts, whatever order the
// modifiers came in. The result is cached: reading an unchanged stat costs a branch and a load,
// and only a change (a modifier, a new base or level) recomputes it.
//
// Copying a stat copies its configuration only: the copy has no modifiers and no subscribers,
// and computes its value on first read. Stats are held by value inside their holders; the effects
// system keeps the address, so a stat must not move while its holder is registered.
#include "economy/Modifier.h"
#include "engine/Event.h"

#include <vector>

namespace Kavo::EffectsSystem {

class StatBase {
public:
    using StatChangeEventHandler = engine::Event<double, double>;  // (previous, current)
    using ModifierChangeEventHandler = engine::Event<const Modifier&>;

    // Raised by every recalculation, also when the value did not change.
    StatChangeEventHandler StatChanged;
    ModifierChangeEventHandler ModifierAdded;    // after the modifier was added
    ModifierChangeEventHandler ModifierRemoved;  // after the modifier was removed

    // The modifiers in force. Put in type order (Fixed first, order of arrival kept within a type)
    // by each recalculation.
    mutable std::vector<Modifier> modifiers;

    virtual ~StatBase() = default;

    virtual double BaseValue() const = 0;

    // The modified value; recomputes first (raising StatChanged) when something changed since.
    double Value() const {
        if (_dirty) Recalculate();
        return _currentValue;
    }

    // Appends a copy (equal modifiers stack). With applyImmediate the stat recalculates now,
    // raising StatChanged before ModifierAdded; otherwise the next read recalculates.
    void AddModifier(const Modifier& newModifier, bool applyImmediate);
    // Removes the first equal modifier; without one, nothing happens and nothing is raised.
    void RemoveModifier(const Modifier& modifier, bool applyImmediate);
    // Drops every subscriber of the three events.
    void UnlinkEvents();

    bool IsDirty() const { return _dirty; }

protected:
    StatBase() = default;
    StatBase(const StatBase&) {}
    // Assignment changes configuration in derived classes; the base keeps its own modifiers and
    // subscribers.
    StatBase& operator=(const StatBase&) { return *this; }

    virtual double StatCalculation(double baseValue) const;
    void Recalculate() const;
    void MarkDirty() const { _dirty = true; }

private:
    void SortModifiersByType() const;

    mutable bool _dirty = true;
    mutable double _currentValue = 0;
};

}  // namespace Kavo::EffectsSystem
