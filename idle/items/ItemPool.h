#pragma once
// The process-wide pool of goods objects, one list per product definition (keyed by the
// definition object itself). Goods handed between stations, employees and customers reuse parked
// objects instead of being created and destroyed.
//
// The pool comes into being the first time any of its members is used: it then creates the
// "PoolParent" object (kept across scene loads), under which parked items wait inactive, and loads
// the stacking configuration from "Data/StackingConfig". The game manager may replace that
// configuration with its own.
#include <cstddef>
#include <memory>

#include "economy/ProductDefinition.h"
#include "idle/items/StackingConfig.h"

namespace engine {
class Transform;
}

namespace idle::items {

class Item;

class ItemPool {
public:
    // Creates the pool on first use; with `reInit`, an existing pool destroys every item it ever
    // made (in use or not, at the end of the frame) and forgets every product.
    static void Initialize(bool reInit);

    // Registers a product and parks `prewarmCount` ready items for it. Nothing happens for a
    // product that is already registered, prewarm included.
    static void AddNewItem(const ProductDefinitionBasePtr& resource, int prewarmCount);

    // An active, detached item of the product, marked in use: a parked one when there is one
    // (scale and rotation reset to the template's; its position is the caller's to set), or a new
    // copy of the template. Registers the product on first use.
    static Item* GetItem(const ProductDefinitionBasePtr& conf);

    // Parks an item under "PoolParent", inactive and not in use. A destroyed or null item is ignored.
    static void ReleaseItem(Item* item);

    // The configuration every inventory reads (every carried stack, every frame: the set one is
    // kept at hand, and only the first use or a missing one goes the long way).
    static StackingConfig& stackingConfig() {
        if (StackingConfig* config = current_) return *config;
        return FirstStackingConfig();
    }
    static const StackingConfigPtr& stackingConfigPtr();
    static void SetStackingConfig(StackingConfigPtr config);

    // Inspection for tools and tests.
    static bool IsRegistered(const ProductDefinitionBase* product);
    static std::size_t ItemCount(const ProductDefinitionBase* product);  // ever made and not destroyed
    static engine::Transform* PoolParent();

    // Forgets the pool entirely without touching any scene object (test fixtures, whose engines
    // come and go); the next use creates it afresh.
    static void Reset();

private:
    // The pool's configuration object, or null while it has none (or the pool does not exist yet).
    static inline StackingConfig* current_ = nullptr;
    static StackingConfig& FirstStackingConfig();
    friend struct PoolConfigMirror;
};

}  // namespace idle::items
