#pragma once
// One change to one stat: an addend or a factor, addressed to a stat by id.
#include <cstdint>
#include <string>

namespace Kavo::EffectsSystem {

struct Modifier {
    // Other stored values are possible (designer data) and leave the value unchanged.
    enum class Type : std::int32_t { Fixed = 0, Multiplier = 1 };

    std::string statId;
    double amount = 0;
    Type type = Type::Fixed;

    // Removal looks modifiers up by value, so equality is all three fields.
    bool operator==(const Modifier&) const = default;

    double Apply(double val) const {
        switch (type) {
            case Type::Fixed: return val + amount;
            case Type::Multiplier: return val * amount;
        }
        return val;
    }
};

}  // namespace Kavo::EffectsSystem
