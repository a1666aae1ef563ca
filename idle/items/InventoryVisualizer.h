#pragma once
// What a holder (an employee, a customer, a station) carries: an ordered list of goods items, each
// of which flies along an arc into the holder when added and out of it when sent on. Index 0 is the
// first (bottom) item, the last index the most recent.
//
// The inventory keeps the list and raises the events; where the items land and how the landed ones
// are laid out is its subclasses' business (StackVisualizer, GridStacker). Flights are routines of
// the inventory that starts them, so they need it active and end with it.
//
//   // a station hands a finished item to the employee who made it
//   employee->inventory->AddItem(ItemPool::GetItem(product), station->transform(), true, true, false);
//   // the employee hands it on to the customer, to the front of the customer's list
//   employee->inventory->SendItemTo(product, customer->inventory, true, true, true);
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "economy/ProductDefinition.h"

namespace engine {
class Transform;
}

namespace idle::items {

class Item;
class StackingConfig;

// One held item of an inventory.
class ItemEntry {
public:
    ItemEntry(ProductDefinitionBasePtr config, Item* obj);

    ProductDefinitionBasePtr config;
    engine::Ref<Item> obj;
    bool placed = false;  // the item has landed at its place; false while it flies in
};
using ItemEntryPtr = std::shared_ptr<ItemEntry>;

class InventoryVisualizer : public engine::Behaviour {
protected:
    // First, beside the component's own fields: every carried stack reads it every frame.
    std::vector<ItemEntryPtr> _items;

public:
    using Callback = std::function<void()>;

    // (item, number of held items afterwards).
    engine::Event<Item*, int> ItemAdded;
    engine::Event<Item*, int> ItemRemoved;
    engine::Event<Item*> ItemAddAnimFinished;     // an added item has landed
    engine::Event<Item*> ItemRemoveAnimFinished;  // an item sent away with animation has arrived

    // Takes an item of the product from the pool and adds it as below.
    virtual Item* AddItem(const ProductDefinitionBasePtr& productDefinition, engine::Transform* origin, bool useAnimation, bool fixRotation,
                          bool addFirst, Callback animFinishCb = {});
    // Adds an item (at the front with `addFirst`). With animation it flies from `origin` (its own
    // place when null) to the place the subclass reserves, and `animFinishCb` runs when it lands;
    // ItemAdded is raised at once. Without animation it is put there at once, ItemAddAnimFinished is
    // raised before ItemAdded, and `animFinishCb` is not called.
    virtual void AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                         Callback animFinishCb = {});
    // Takes out the most recent item of the product (object identity) and returns it, or null when
    // none is held (nothing is raised then). With animation the item flies to `dest`, which must be
    // given; without, it stays where it is.
    virtual Item* RemoveItem(const ProductDefinitionBasePtr& item, engine::Transform* dest, bool useAnimation, bool fixRotation,
                             Callback animFinishCb = {});
    // Moves the most recent item of the product to `dest`, flying from where it stands; false when
    // none is held.
    virtual bool SendItemTo(const ProductDefinitionBasePtr& item, InventoryVisualizer* dest, bool useAnimation, bool fixRotation,
                            bool addFirst, Callback finishCb = {});
    // Empties the inventory from the top down. Items it owns shrink away in 0.25 s and return to the
    // pool (with animation), are only hidden and stay in use (`hideOnly`), or return at once.
    virtual void ClearItems(bool useAnimation, bool hideOnly);
    // Asks for (or withdraws, by the same key) a "full" indicator; the base shows none.
    virtual void ToggleMax(bool on, const void* key);

    // The product of the most recent item, or null when empty.
    ProductDefinitionBasePtr LastItem() const;
    int ItemCount() const { return static_cast<int>(_items.size()); }
    const std::vector<ItemEntryPtr>& Entries() const { return _items; }
    // Marks the player's own inventory, into which flights may be shorter.
    void SetPlayerInventory() { _playerInventory = true; }
    bool IsPlayerInventory() const { return _playerInventory; }
    // Deactivates (on) or activates every held item's object.
    void ToggleHideItems(bool on);
    // Drops the most recent item (null when empty).
    Item* DropItem(std::optional<glm::vec3> overrideVelocity = std::nullopt);
    // Drops the items at positions index + count - 1 down to index, skipping positions outside the
    // list; the result lists them in the order dropped (highest index first).
    std::vector<Item*> DropItem(int index, int count, std::optional<glm::vec3> overrideVelocity = std::nullopt);

    // What it holds changed in a way its lay-out must see: an item came, went, landed, was
    // destroyed, or was taken from its place by the pool. The inventory's own changes call it; an
    // item calls it on its owner when destroyed, the pool when it parks an item still held.
    virtual void ItemsChanged() {}

    // Called by Item::Release while this inventory still owns the item: takes out that very item
    // (through RemoveItem, without animation), whichever place it holds among items of its product.
    void ForgetReleasedItem(Item& item);

protected:
    const StackingConfig& stackingConfig() const;

    virtual void OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* targetTransform);
    virtual void OnItemRemoveAnimFinishedInternal(ItemEntry& entry, engine::Transform* dest);
    // Where the next added item lands; the base lands items on the inventory itself.
    virtual engine::Transform* ReserveNextItemDestination();

    // Flies `item` from `from` to `to` (read every frame, so a moving target is followed) and calls
    // `callback` on arrival. The first placement happens in this call; a duration of 0 or less lands
    // at once.
    void StartFlight(Item* item, engine::Transform* from, engine::Transform* to, bool fixRotation, Callback callback);

    bool _playerInventory = false;

private:
    // Set while ForgetReleasedItem runs: RemoveItem then looks for this item rather than the most
    // recent one of its product.
    const Item* _releasing = nullptr;
    void DropAt(std::size_t index, std::optional<glm::vec3> overrideVelocity, std::vector<Item*>* dropped);
};

}  // namespace idle::items
