#pragma once
// A stat whose base value is one configured number.
#include "economy/StatBase.h"

namespace Kavo::EffectsSystem {

class FixedStat : public StatBase {
public:
    FixedStat() = default;
    explicit FixedStat(double baseValue) : _baseValue(baseValue) {}
    // Copies the base value only: no modifiers, no subscribers.
    FixedStat(const FixedStat& other) : StatBase(other), _baseValue(other._baseValue) {}
    // Takes the other stat's base value; keeps this stat's modifiers and subscribers, and
    // recomputes on the next read.
    FixedStat& operator=(const FixedStat& other);

    double BaseValue() const override { return _baseValue; }
    // Stores the value, then recalculates now (raising StatChanged) or only marks the stat dirty.
    void UpdateBaseValue(double value, bool applyImmediate);

private:
    double _baseValue = 0;
};

}  // namespace Kavo::EffectsSystem
