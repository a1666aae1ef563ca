/*
 * Holds an ordered list of item entries and moves items in, out and between inventories, at once
 * or by a flight. The list and the owner change when a move starts; the flight only moves the
 * model, and on landing marks an added entry as placed and reports the end. Entries are shared
 * pointers, so a flight can finish with one that has already left the list. Subclasses choose
 * where an item lands and what happens after landing. Handlers called along the way may change the
 * list, so loops check their positions again.
 */
#include "idle/items/InventoryVisualizer.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "idle/items/Item.h"
#include "idle/items/ItemPool.h"

namespace idle::items {
namespace {

constexpr double kClearDuration = 0.25;

// One flight. The starting call places the item at once; then one step per frame, the target read
// anew every time. An item or target destroyed on the way ends the flight without its callback.
engine::Routine Flight(engine::Ref<engine::Transform> item, engine::Ref<engine::Transform> to, glm::vec3 start, glm::quat startRotation,
                       double duration, bool fixRotation, StackingConfigPtr config, InventoryVisualizer::Callback callback) {
    double elapsed = 0;
    // A duration of zero skips the loop, and the item lands with its callback straight away.
    while (elapsed < duration) {
        if (!item || !to) co_return;
        const float t = static_cast<float>(elapsed / duration);
        // Clamped so that a curve going beyond 0 to 1 cannot carry the item behind its start or
        // past its target. The elevation is not clamped.
        const float m = std::clamp(config->MoveCurve.Evaluate(t), 0.0f, 1.0f);
        const float e = config->ElevationChange.Evaluate(t);
        // Halfway (m = 0.5) from x 0 to x 4 the item is at x 2; an elevation of 0.5 with
        // MaxElevation 2 lifts it by 1.
        item->SetPosition(start + (to->position() - start) * m + glm::vec3(0.0f, e * config->MaxElevation, 0.0f));
        if (fixRotation) item->SetRotation(glm::slerp(startRotation, to->rotation(), m));
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    // Checked again because either object may have gone during the last wait. The loop ends
    // without drawing the final point, so the item is then set exactly on the target.
    if (!item || !to) co_return;
    item->SetPosition(to->position());
    if (fixRotation) item->SetRotation(to->rotation());
    if (callback) callback();
}

}  // namespace

ItemEntry::ItemEntry(ProductDefinitionBasePtr config, Item* obj) : config(std::move(config)), obj(obj) {}

const StackingConfig& InventoryVisualizer::stackingConfig() const { return ItemPool::stackingConfig(); }

void InventoryVisualizer::StartFlight(Item* item, engine::Transform* from, engine::Transform* to, bool fixRotation, Callback callback) {
    // No flight starts without a destination, and the callback is not run.
    if (!to) {
        engine::Log::Error("an item flight from {0} needs a destination", GetName());
        return;
    }
    ItemPool::stackingConfig();  // fails loudly when there is none
    StackingConfigPtr config = ItemPool::stackingConfigPtr();
    double duration = config->AnimDuration;
    // The override can only shorten a flight, and only for the player's inventory: with
    // AnimDuration 0.5, an override of 0.2 gives 0.2 and one of 0.8 still gives 0.5.
    if (config->PlayerPickupSpeedOverride > 0 && _playerInventory)
        duration = std::min(duration, static_cast<double>(config->PlayerPickupSpeedOverride));
    engine::Transform* t = item->transform();
    // The start position and rotation are fixed here, while the target is followed as it moves.
    StartCoroutine(Flight(t, to, from->position(), t->rotation(), duration, fixRotation, std::move(config), std::move(callback)));
}

Item* InventoryVisualizer::AddItem(const ProductDefinitionBasePtr& productDefinition, engine::Transform* origin, bool useAnimation,
                                   bool fixRotation, bool addFirst, Callback animFinishCb) {
    Item* item = ItemPool::GetItem(productDefinition);
    // Nothing is added or reported when the pool gives no item.
    if (!item) return nullptr;
    AddItem(item, origin, useAnimation, fixRotation, addFirst, std::move(animFinishCb));
    return item;
}

void InventoryVisualizer::AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                                  Callback animFinishCb) {
    if (!item) return;
    // The entry keeps the product's definition itself, so its kind is still known if the item
    // object is destroyed.
    auto entry = std::make_shared<ItemEntry>(item->Config, item);
    if (addFirst) _items.insert(_items.begin(), entry);
    else _items.push_back(entry);
    ItemsChanged();

    engine::Transform* target = ReserveNextItemDestination();
    if (useAnimation) {
        // The flight holds references that can be tested, since the inventory, target or item may
        // be destroyed before it ends. The inventory is tested after the caller's callback,
        // because that callback may destroy it.
        const engine::Ref<InventoryVisualizer> self(this);
        const engine::Ref<engine::Transform> targetRef(target);
        const engine::Ref<Item> itemRef(item);
        StartFlight(item, origin ? origin : item->transform(), target, fixRotation,
                    [self, entry, targetRef, itemRef, cb = std::move(animFinishCb)] {
                        entry->placed = true;
                        if (cb) cb();
                        if (!self) return;
                        self->ItemsChanged();
                        self->ItemAddAnimFinished(itemRef.Get());
                        self->OnItemAddAnimFinishedInternal(*entry, targetRef.Get());
                    });
    } else {
        // The same steps as a landing, done immediately. animFinishCb belongs to the flight and is
        // not run on this path.
        item->transform()->SetPosition(target->position());
        item->transform()->SetRotation(target->rotation());
        entry->placed = true;
        ItemAddAnimFinished(item);
        OnItemAddAnimFinishedInternal(*entry, target);
    }
    // The item belongs to this inventory from the start of its flight, not from its landing.
    item->OwnerInventory = this;
    ItemAdded(item, ItemCount());
}

Item* InventoryVisualizer::RemoveItem(const ProductDefinitionBasePtr& item, engine::Transform* dest, bool useAnimation, bool fixRotation,
                                      Callback animFinishCb) {
    auto found = _items.end();
    // Searches from the end, so the last matching entry goes first. While _releasing is set the
    // match is on the exact object, not the product, so another item of the same kind is not taken
    // instead.
    for (auto it = _items.end(); it != _items.begin();) {
        --it;
        const bool match = _releasing ? (*it)->obj.Get() == _releasing : (*it)->config.get() == item.get();
        if (match) {
            found = it;
            break;
        }
    }
    if (found == _items.end()) return nullptr;
    ItemEntryPtr entry = *found;
    _items.erase(found);
    ItemsChanged();

    Item* obj = entry->obj.Get();
    if (!obj) {
        // Destroyed while held: the entry goes, and the count it leaves is reported.
        ItemRemoved(nullptr, ItemCount());
        return nullptr;
    }
    obj->transform()->SetParent(nullptr, true);
    if (useAnimation) {
        const engine::Ref<InventoryVisualizer> self(this);
        const engine::Ref<engine::Transform> destRef(dest);
        const engine::Ref<Item> itemRef(obj);
        StartFlight(obj, obj->transform(), dest, fixRotation, [self, entry, destRef, itemRef, cb = std::move(animFinishCb)] {
            if (cb) cb();
            if (!self) return;
            self->ItemRemoveAnimFinished(itemRef.Get());
            self->OnItemRemoveAnimFinishedInternal(*entry, destRef.Get());
        });
    }
    // Ownership ends and the removal is reported now, even if the item is still flying to its
    // destination.
    obj->OwnerInventory.Reset();
    ItemRemoved(obj, ItemCount());
    return obj;
}

bool InventoryVisualizer::SendItemTo(const ProductDefinitionBasePtr& item, InventoryVisualizer* dest, bool useAnimation, bool fixRotation,
                                     bool addFirst, Callback finishCb) {
    if (!dest) return false;
    // Removed without a flight, then added with the item's own transform as origin, so the single
    // flight is the destination's and starts where the item stood. If this inventory does not hold
    // the product, the destination is left untouched.
    Item* removed = RemoveItem(item, nullptr, false, fixRotation, {});
    if (!removed) return false;
    dest->AddItem(removed, removed->transform(), useAnimation, fixRotation, addFirst, std::move(finishCb));
    return true;
}

void InventoryVisualizer::ClearItems(bool useAnimation, bool hideOnly) {
    // Runs from the end, and each entry is erased before the handlers are called, so they see the
    // list without it.
    for (std::size_t i = _items.size(); i-- > 0;) {
        if (i >= _items.size()) continue;  // a handler took items out meanwhile
        ItemEntryPtr entry = _items[i];
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i));
        ItemsChanged();
        Item* item = entry->obj.Get();
        // An item that already belongs to another inventory only loses its entry here; it is
        // neither hidden nor released.
        if (item && item->OwnerInventory == this) {
            item->OwnerInventory.Reset();
            if (useAnimation) {
                engine::Transform* t = item->transform();
                engine::TweenLocalPositionY(t, 0.0f, kClearDuration).SetEase(engine::Ease::InBack);
                const engine::Ref<Item> ref(item);
                // The release waits for the end of the shrink, and is skipped if the item was
                // destroyed meanwhile. hideOnly has no effect when the clearing is animated.
                engine::TweenScale(t, 0.0f, kClearDuration).SetEase(engine::Ease::InBack).OnComplete([ref] {
                    if (ref) ref->Release();
                });
            } else if (hideOnly) {
                item->gameObject()->SetActive(false);
            } else {
                item->Release();
            }
        }
        ItemRemoved(item, ItemCount());
    }
}

void InventoryVisualizer::ToggleMax(bool /*on*/, const void* /*key*/) {}

void InventoryVisualizer::OnItemAddAnimFinishedInternal(ItemEntry& /*entry*/, engine::Transform* /*targetTransform*/) {}

void InventoryVisualizer::OnItemRemoveAnimFinishedInternal(ItemEntry& /*entry*/, engine::Transform* /*dest*/) {}

// By default items land on the inventory's own transform; stacking subclasses supply a separate
// target.
engine::Transform* InventoryVisualizer::ReserveNextItemDestination() { return transform(); }

ProductDefinitionBasePtr InventoryVisualizer::LastItem() const { return _items.empty() ? nullptr : _items.back()->config; }

void InventoryVisualizer::ToggleHideItems(bool on) {
    for (const ItemEntryPtr& entry : _items)
        if (Item* item = entry->obj.Get()) item->gameObject()->SetActive(!on);
}

void InventoryVisualizer::ForgetReleasedItem(Item& item) {
    const bool held = std::any_of(_items.begin(), _items.end(), [&](const ItemEntryPtr& e) { return e->obj == &item; });
    if (!held) return;
    // Makes RemoveItem pick this very object. It is reset right after the call, since later
    // removals must match by product again.
    _releasing = &item;
    RemoveItem(item.Config, nullptr, false, false, {});
    _releasing = nullptr;
}

void InventoryVisualizer::DropAt(std::size_t index, std::optional<glm::vec3> overrideVelocity, std::vector<Item*>* dropped) {
    // The index must be within the list; both callers make sure of that. The entry is copied
    // first, because the erase destroys the list's own pointer.
    ItemEntryPtr entry = _items[index];
    _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(index));
    ItemsChanged();
    Item* item = entry->obj.Get();
    if (item) {
        item->OwnerInventory.Reset();
        item->transform()->SetParent(nullptr, true);
        item->Drop(overrideVelocity);
    }
    // Reported even when the object was already destroyed, with a null item, because the count has
    // changed all the same.
    ItemRemoved(item, ItemCount());
    if (dropped && item) dropped->push_back(item);
}

Item* InventoryVisualizer::DropItem(std::optional<glm::vec3> overrideVelocity) {
    if (_items.empty()) return nullptr;
    std::vector<Item*> dropped;
    DropAt(_items.size() - 1, overrideVelocity, &dropped);
    // Null also when the last entry's object was already destroyed; that entry is removed all the
    // same.
    return dropped.empty() ? nullptr : dropped.front();
}

std::vector<Item*> InventoryVisualizer::DropItem(int index, int count, std::optional<glm::vec3> overrideVelocity) {
    std::vector<Item*> dropped;
    // Drops from the highest position down, so an erase does not shift the positions still to
    // come. With 5 items, index 3 and count 4, p starts at 4: items 4 and 3 drop, and the
    // remaining steps fall below the index and do nothing.
    int p = std::min(index + count - 1, ItemCount() - 1);
    // Only positions of the asked range: when the list is shorter than the range, counting `count`
    // steps down from its end would reach below `index`.
    for (int n = 0; n < count; ++n, --p) {
        // The list length is checked at every step, since a handler of the previous drop may have
        // shortened it.
        if (p >= 0 && p >= index && p < ItemCount()) DropAt(static_cast<std::size_t>(p), overrideVelocity, &dropped);
    }
    return dropped;
}

}  // namespace idle::items
