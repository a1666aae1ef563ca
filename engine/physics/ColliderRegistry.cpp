// Registration of colliders and bodies: slots, the transforms watched for moves, and the
// end of a leaving collider's contacts.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/TriggerContacts.h"

namespace engine {

void PhysicsWorld::Watch(std::size_t slot) {
    const Transform* t = info_[slot].transform;
    std::uint32_t key = 0;
    // Colliders on one object share its transform's key, which the transform itself remembers
    // (asking it keeps registering N colliders linear, not quadratic).
    if (!t->WatchKeyFor(&changed_, key)) {
        if (freeWatches_.empty()) {
            key = static_cast<std::uint32_t>(watched_.size());
            watched_.emplace_back();
        } else {
            key = freeWatches_.back();
            freeWatches_.pop_back();
        }
        watched_[key].transform = t;
        t->SetWorldWatch(&changed_, key);
    }
    watched_[key].slots.push_back(static_cast<std::uint32_t>(slot));
    info_[slot].watch = key;
}

void PhysicsWorld::SlotList::push_back(std::uint32_t slot) {
    if (!many_.empty()) {
        many_.push_back(slot);
    } else if (count_ < few_.size()) {
        few_[count_] = slot;
    } else {
        many_.assign(few_.begin(), few_.end());
        many_.push_back(slot);
    }
    ++count_;
}

void PhysicsWorld::SlotList::erase(std::uint32_t slot) {
    if (!many_.empty()) {
        std::erase(many_, slot);
        count_ = static_cast<std::uint32_t>(many_.size());
        if (count_ <= few_.size()) {
            std::copy(many_.begin(), many_.end(), few_.begin());
            many_.clear();
        }
        return;
    }
    const auto end = few_.begin() + count_;
    const auto kept = std::remove(few_.begin(), end, slot);
    count_ = static_cast<std::uint32_t>(kept - few_.begin());
}

void PhysicsWorld::SlotList::rename(std::uint32_t from, std::uint32_t to) {
    if (!many_.empty()) std::replace(many_.begin(), many_.end(), from, to);
    else std::replace(few_.begin(), few_.begin() + count_, from, to);
}

void PhysicsWorld::Unwatch(std::size_t slot) {
    Watched& w = watched_[info_[slot].watch];
    w.slots.erase(static_cast<std::uint32_t>(slot));
    if (!w.slots.empty()) return;
    w.transform->SetWorldWatch(nullptr, 0);
    w.transform = nullptr;
    freeWatches_.push_back(info_[slot].watch);
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::Add(Collider* c) {
    if (c->worldIndex_ >= 0) return;
    c->worldIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(c);
    shapes_.emplace_back();
    info_.emplace_back();
    info_.back().transform = c->transform();
    boxes_.emplace_back();
    placements_.emplace_back();
    Watch(colliders_.size() - 1);
    fresh_.push_back(static_cast<std::uint32_t>(colliders_.size() - 1));
    if (dynamic_cast<MeshCollider*>(c)) ++meshColliders_;
    // A new collider hears from the next pass on: the colliders that hear stay as they are.
    grid_.valid = false;
    ++c->gameObject()->worldColliders_;
    CountLayerChange(c->layer());
    // The new slot is the highest: appended, the lists by layer stay in slot order.
    if (LayersCurrent()) {
        const int layer = c->layer();
        layers_.push_back(layer);
        info_.back().layer = LayerSlot(layer);
        if (LayerMask::Everything().Contains(layer)) byLayer_[layer].push_back(static_cast<std::uint32_t>(colliders_.size() - 1));
    }
}

void PhysicsWorld::Remove(Collider* c) {
    if (c->worldIndex_ < 0) return;
    const auto i = static_cast<std::size_t>(c->worldIndex_);
    // Contacts nobody heard at the last pass are not kept; one that somebody hears by now ends
    // with an exit all the same.
    std::vector<Event> exits;
    if (HearingMayHaveChanged()) UnheardExits(i, exits);
    Unwatch(i);
    const auto last = static_cast<std::uint32_t>(colliders_.size() - 1);
    std::erase(fresh_, static_cast<std::uint32_t>(i));
    if (c->settingsNoted_) {
        std::erase(settingsChanged_, c);
        c->settingsNoted_ = false;
    }
    if (i != last) {
        // The last slot moves into this one.
        watched_[info_.back().watch].slots.rename(last, static_cast<std::uint32_t>(i));
        for (std::uint32_t& s : fresh_)
            if (s == last) s = static_cast<std::uint32_t>(i);
    }
    if (dynamic_cast<MeshCollider*>(c)) --meshColliders_;
    SetHears(i, false);
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = static_cast<int>(i);
    colliders_.pop_back();
    std::swap(shapes_[i], shapes_.back());
    shapes_.pop_back();
    info_[i] = info_.back();
    info_.pop_back();
    if (i != last && info_[i].hears) {
        // The heard grid lists the slot by its old number.
        hearing_[info_[i].hearingAt] = static_cast<std::uint32_t>(i);
        heardGrid_.valid = false;
    }
    boxes_[i] = boxes_.back();
    boxes_.pop_back();
    placements_[i] = placements_.back();
    placements_.pop_back();
    grid_.valid = false;
    if (GameObject* go = c->gameObject()) {
        --go->worldColliders_;
        CountLayerChange(go->layer());
    }
    if (LayersCurrent()) DropFromLayers(i, last);
    c->worldIndex_ = -1;

    // Its contacts end now; both sides hear it (a side whose object is going away does not).
    const std::uint64_t id = c->GetInstanceID();
    const bool unheard = !exits.empty();
    std::erase_if(contacts_, [&](const Contact& k) {
        if (k.a != id && k.b != id) return false;
        if (k.announced) exits.push_back(Event{Ref<Collider>(k.ca), Ref<Collider>(k.cb), k.a, k.b, false});
        return true;
    });
    if (unheard)
        std::sort(exits.begin(), exits.end(),
                  [](const Event& x, const Event& y) { return x.ida != y.ida ? x.ida < y.ida : x.idb < y.idb; });
    Deliver(exits);
}

void PhysicsWorld::Add(Rigidbody* b) {
    if (b->worldIndex_ >= 0) return;
    b->worldIndex_ = static_cast<int>(bodies_.size());
    bodies_.push_back(b);
}

void PhysicsWorld::Remove(Rigidbody* b) {
    if (b->worldIndex_ < 0) return;
    const auto i = static_cast<std::size_t>(b->worldIndex_);
    bodies_[i] = bodies_.back();
    bodies_[i]->worldIndex_ = static_cast<int>(i);
    bodies_.pop_back();
    b->worldIndex_ = -1;
}

// ---------------------------------------------------------------------------------------------
// Queries

}  // namespace engine
