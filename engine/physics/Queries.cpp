// Raycasts, sphere overlaps and query stamps, and the per-layer index of slots they go by.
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

bool PhysicsWorld::SeesTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

// A mismatch also clears the valid flag, so the next RefreshLayers rebuilds the whole index.
bool PhysicsWorld::LayersCurrent() {
    if (layersValid_ && layersAt_ == GameObject::LayerChanges()) return true;
    layersValid_ = false;
    return false;
}

// Slot `i` goes and the last slot takes its number (as in Remove).
void PhysicsWorld::DropFromLayers(std::size_t i, std::size_t last) {
    // The slot is looked up under the layer recorded in layers_, not the collider's present one,
    // because that names the list it was filed in. The binary search needs that list sorted and
    // the slot present in it.
    auto erase = [this](std::size_t slot) {
        const int layer = layers_[slot];
        if (!LayerMask::Everything().Contains(layer)) return;
        auto& list = byLayer_[layer];
        list.erase(std::lower_bound(list.begin(), list.end(), static_cast<std::uint32_t>(slot)));
    };
    erase(i);
    if (i != last) {
        // The moved slot must be taken out under its old number and put back at its sorted place
        // under the new one. With i = 2 and last = 5, a list {1, 5} becomes {1} and then {1, 2}.
        erase(last);
        const int layer = layers_[last];
        layers_[i] = layer;
        info_[i].layer = LayerSlot(layer);
        if (LayerMask::Everything().Contains(layer)) {
            auto& list = byLayer_[layer];
            list.insert(std::lower_bound(list.begin(), list.end(), static_cast<std::uint32_t>(i)), static_cast<std::uint32_t>(i));
        }
    }
    // Shrinking comes last because the steps above still read layers_[last].
    layers_.pop_back();
}

void PhysicsWorld::RefreshLayers() const {
    const std::uint64_t changes = GameObject::LayerChanges();
    if (layersValid_ && layersAt_ == changes) return;
    layers_.resize(colliders_.size());
    for (auto& list : byLayer_) list.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        const int layer = colliders_[i]->layer();
        layers_[i] = layer;
        info_[i].layer = LayerSlot(layer);
        // Ascending slots leave each list sorted, which DropFromLayers needs for its searches. A
        // layer outside the mask range is still recorded in layers_ but gets no list.
        if (LayerMask::Everything().Contains(layer)) byLayer_[layer].push_back(static_cast<std::uint32_t>(i));
    }
    layersAt_ = changes;
    layersValid_ = true;
}

// Visits matching slots until f returns false. Both paths run in ascending slot order, so the
// order of results does not depend on which is taken. f must not alter the index while it is being
// walked.
template <class F>
void PhysicsWorld::ForEachInMask(LayerMask mask, F&& f) const {
    RefreshLayers();
    // Clearing the lowest set bit leaves zero only when a single bit was set: 8 & 7 is 0, while 12
    // & 11 is 8.
    if (mask.value != 0 && (mask.value & (mask.value - 1)) == 0) {
        // One layer: only its colliders.
        int layer = 0;
        while (!((mask.value >> layer) & 1u)) ++layer;
        for (const std::uint32_t i : byLayer_[layer])
            if (!f(static_cast<std::size_t>(i))) return;
        return;
    }
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (mask.Contains(layers_[i]) && !f(i)) return;
}

// The stamp is meant for comparison with an earlier one for the same mask. The call itself
// advances the counter of each moving layer in the mask, so a layer at 10 contributes 11 now and
// 12 next time, and the stamps differ for as long as its moving flag stays set.
std::uint64_t PhysicsWorld::QueryStamp(LayerMask mask) const {
    // Transforms that reported a move since the last pass: their layers count as moving until
    // the pass has measured them.
    if (changedSeen_ < changed_.size()) {
        RefreshLayers();
        // changedSeen_ persists between calls, so later calls go on from the first unread entry.
        for (; changedSeen_ < changed_.size(); ++changedSeen_)
            for (const std::uint32_t slot : watched_[changed_[changedSeen_]].slots.view())
                if (LayerMask::Everything().Contains(layers_[slot])) movingLayers_ |= 1u << layers_[slot];
    }
    // Counters that only grow: their sum grows with any of them.
    std::uint64_t sum = GameObject::LayerChanges() + Collider::SettingsChanges();
    // Each round drops the lowest set bit: mask 0b1010 visits layer 1, then layer 3.
    for (std::uint32_t bits = mask.value; bits != 0; bits &= bits - 1) {
        const int layer = std::countr_zero(bits);
        if (movingLayers_ & (1u << layer)) ++layerChanges_[layer];
        sum += layerChanges_[layer];
    }
    return sum;
}

// The result refers either to the stored shape or to scratch, which the next call may overwrite,
// so finish with it before asking for another.
const physics::WorldShape& PhysicsWorld::ShapeOf(std::size_t i, physics::WorldShape& scratch) const {
    // The shape the trigger pass measured is still the shape when nothing it was made of changed.
    const ColliderInfo& info = info_[i];
    const Collider* c = colliders_[i];
    // The matrix stamp catches a changed transform and the version a changed collider shape. Mesh
    // and pending entries are recomputed regardless.
    if (info.valid && !info.mesh && !info.pending && info.stamp == info.transform->worldMatrixStamp() && info.version == c->shapeVersion_)
        return shapes_[i];
    c->ComputeWorldShape(scratch);
    return scratch;
}

// hit is written only when something is struck, so it keeps its old contents when the result is
// false. A negative or NaN maxDistance strikes nothing, as RayShape rejects it.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggerInteraction q) const {
    const bool triggers = SeesTriggers(q);
    physics::WorldShape shape;
    bool any = false;
    float best = maxDistance;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        physics::ShapeHit h;
        // Passing best as the limit lets RayShape discard anything farther than the current hit. A
        // shape at exactly that distance still gets through, which is why the tie check follows.
        if (!physics::RayShape(ray, ShapeOf(i, shape), best, h)) return true;
        // Equal distances keep the first found, so results do not flicker between frames.
        if (any && h.distance >= best) return true;
        any = true;
        best = h.distance;
        hit.collider = c;
        hit.distance = h.distance;
        hit.normal = h.normal;
        hit.point = ray.GetPoint(h.distance);
        return true;
    });
    return any;
}

// Reports at most one hit per collider, its nearest, each tested against the full maxDistance.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggerInteraction q) const {
    const bool triggers = SeesTriggers(q);
    physics::WorldShape shape;
    std::vector<RaycastHit> hits;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        physics::ShapeHit h;
        if (!physics::RayShape(ray, ShapeOf(i, shape), maxDistance, h)) return true;
        hits.push_back(RaycastHit{c, ray.GetPoint(h.distance), h.normal, h.distance});
        return true;
    });
    // Stability keeps equal distances in slot order, so the front entry is the collider Raycast
    // would pick.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

// Fills results in slot order, not by distance, and returns how many entries were written; the
// rest of the span is left as it was.
int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results, LayerMask mask,
                                QueryTriggerInteraction q) const {
    // Written as a negated comparison so that a NaN radius is refused too, which radius < 0 would
    // let through.
    if (results.empty() || !(radius >= 0)) return 0;
    const bool triggers = SeesTriggers(q);
    const Bounds query(center, glm::vec3(radius * 2));
    physics::WorldShape shape;
    std::size_t n = 0;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        const physics::WorldShape& s = ShapeOf(i, shape);
        // The box comparison is a cheap rejection ahead of the exact test, which for a mesh goes
        // through its triangles.
        if (!s.aabb.Intersects(query) || !physics::SphereOverlapsShape(center, radius, s)) return true;
        results[n++] = c;
        // Stopping as soon as the span is full keeps the write above within bounds.
        return n < results.size();
    });
    return static_cast<int>(n);
}

int PhysicsWorld::OverlapSphereAmong(const glm::vec3& center, float radius, std::span<Collider* const> candidates,
                                     std::span<Collider*> results, LayerMask mask, QueryTriggerInteraction q) const {
    if (results.empty() || !(radius >= 0)) return 0;
    // layers_ is indexed directly below, so it must be up to date first.
    RefreshLayers();
    // OverlapSphere goes through a layer's slots in slot order: so do the candidates' slots.
    among_.clear();
    for (const Collider* c : candidates)
        if (c && c->worldIndex_ >= 0 && mask.Contains(layers_[static_cast<std::size_t>(c->worldIndex_)]))
            among_.push_back(static_cast<std::uint32_t>(c->worldIndex_));
    std::sort(among_.begin(), among_.end());
    // unique only removes neighbours, so the sort must come first. Slots 7, 2, 7 become 2, 7, and
    // a repeated candidate takes one place in results.
    among_.erase(std::unique(among_.begin(), among_.end()), among_.end());
    const bool triggers = SeesTriggers(q);
    const Bounds query(center, glm::vec3(radius * 2));
    physics::WorldShape shape;
    std::size_t n = 0;
    for (const std::uint32_t i : among_) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) continue;
        const physics::WorldShape& s = ShapeOf(i, shape);
        if (!s.aabb.Intersects(query) || !physics::SphereOverlapsShape(center, radius, s)) continue;
        results[n++] = c;
        if (n == results.size()) break;
    }
    return static_cast<int>(n);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask, QueryTriggerInteraction q) {
    PhysicsWorld& w = World();
    // With room for every collider the search cannot stop early; the vector is then cut to the
    // count found.
    std::vector<Collider*> out(w.ColliderCount());
    out.resize(static_cast<std::size_t>(w.OverlapSphere(center, radius, out, mask, q)));
    return out;
}

}  // namespace engine
