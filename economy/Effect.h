#pragma once
// A named bundle of modifiers that the effects system applies to the stats of a holder and of
// everything below it. Effects are identified by object (the same effect added twice to one place
// applies once), so they are shared through EffectPtr and compared by address.
#include "economy/Modifier.h"

#include <memory>
#include <string>
#include <vector>

namespace Kavo::EffectsSystem {

class Effect {
public:
    using ModifierList = std::vector<Modifier>;

    std::string name;
    // Empty: every holder accepts the effect. Otherwise a product id: only the product line
    // selling that product accepts it.
    std::string condition;
    // Shared, not owned: a copied effect uses the very list of its original, so per-floor copies
    // of an upgrade cost one list between them. Never null.
    std::shared_ptr<ModifierList> modifiers = std::make_shared<ModifierList>();
    // Milestone effects: apply at the root of the effects tree (the whole tower).
    bool forceGlobal = false;

    Effect() = default;
    Effect(std::string name, std::string condition, ModifierList list, bool forceGlobal = false)
        : name(std::move(name)),
          condition(std::move(condition)),
          modifiers(std::make_shared<ModifierList>(std::move(list))),
          forceGlobal(forceGlobal) {}
    // Copies name, condition and forceGlobal; shares the modifier list.
    Effect(const Effect& other) = default;
    Effect& operator=(const Effect& other) = default;

    const ModifierList& Modifiers() const { return *modifiers; }
};

using EffectPtr = std::shared_ptr<Effect>;

}  // namespace Kavo::EffectsSystem
