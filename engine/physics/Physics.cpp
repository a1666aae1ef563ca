#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"

namespace engine {

struct PhysicsWorld::Contact {
    std::uint64_t a = 0, b = 0;  // collider ids, a < b
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool announced = false;  // enter has been delivered
    bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct PhysicsWorld::Event {
    Ref<Collider> a, b;
    std::uint64_t ida = 0, idb = 0;
    bool enter = false;
};

namespace {
// The behaviours that hear about a collider's contacts: those of its object and, when its rigid
// body sits on another object, those of that object too.
void Notify(Collider* self, Collider* other, bool enter) {
    if (!self || !other) return;
    GameObject* go = self->gameObject();
    if (go->IsDestroying()) return;
    std::vector<Ref<Behaviour>> listeners;
    for (Behaviour* b : go->GetComponents<Behaviour>()) listeners.emplace_back(b);
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != go)
        for (Behaviour* b : rb->gameObject()->GetComponents<Behaviour>()) listeners.emplace_back(b);
    if (listeners.empty()) return;
    const Ref<Collider> otherRef(other);
    for (const Ref<Behaviour>& r : listeners) {
        Behaviour* b = r.Get();
        Collider* o = otherRef.Get();
        if (!o) return;
        if (!b || !b->IsActiveAndEnabled()) continue;
        if (enter) b->OnTriggerEnter(o);
        else b->OnTriggerExit(o);
    }
}

}  // namespace

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

PhysicsWorld::PhysicsWorld() = default;

std::size_t PhysicsWorld::ContactCount() const { return contacts_.size(); }

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : colliders_) c->worldIndex_ = -1;
    for (Rigidbody* b : bodies_) b->worldIndex_ = -1;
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
    orderValid_ = false;
    layersValid_ = false;
}

void PhysicsWorld::Remove(Collider* c) {
    if (c->worldIndex_ < 0) return;
    const auto i = static_cast<std::size_t>(c->worldIndex_);
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = static_cast<int>(i);
    colliders_.pop_back();
    std::swap(shapes_[i], shapes_.back());
    shapes_.pop_back();
    info_[i] = info_.back();
    info_.pop_back();
    boxes_[i] = boxes_.back();
    boxes_.pop_back();
    orderValid_ = false;
    layersValid_ = false;
    c->worldIndex_ = -1;

    // Its contacts end now; both sides hear it (a side whose object is going away does not).
    std::vector<Event> exits;
    const std::uint64_t id = c->GetInstanceID();
    std::erase_if(contacts_, [&](const Contact& k) {
        if (k.a != id && k.b != id) return false;
        if (k.announced) exits.push_back(Event{Ref<Collider>(k.ca), Ref<Collider>(k.cb), k.a, k.b, false});
        return true;
    });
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

bool PhysicsWorld::SeesTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

void PhysicsWorld::RefreshLayers() const {
    const std::uint64_t changes = GameObject::LayerChanges();
    if (layersValid_ && layersAt_ == changes) return;
    layers_.resize(colliders_.size());
    for (auto& list : byLayer_) list.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        const int layer = colliders_[i]->layer();
        layers_[i] = layer;
        if (LayerMask::Everything().Contains(layer)) byLayer_[layer].push_back(static_cast<std::uint32_t>(i));
    }
    layersAt_ = changes;
    layersValid_ = true;
}

template <class F>
void PhysicsWorld::ForEachInMask(LayerMask mask, F&& f) const {
    RefreshLayers();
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

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                           QueryTriggerInteraction q) const {
    const bool triggers = SeesTriggers(q);
    physics::WorldShape shape;
    bool any = false;
    float best = maxDistance;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        c->ComputeWorldShape(shape);
        physics::ShapeHit h;
        if (!physics::RayShape(ray, shape, best, h)) return true;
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

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                 QueryTriggerInteraction q) const {
    const bool triggers = SeesTriggers(q);
    physics::WorldShape shape;
    std::vector<RaycastHit> hits;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        c->ComputeWorldShape(shape);
        physics::ShapeHit h;
        if (!physics::RayShape(ray, shape, maxDistance, h)) return true;
        hits.push_back(RaycastHit{c, ray.GetPoint(h.distance), h.normal, h.distance});
        return true;
    });
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results, LayerMask mask,
                                QueryTriggerInteraction q) const {
    if (results.empty() || !(radius >= 0)) return 0;
    const bool triggers = SeesTriggers(q);
    const Bounds query(center, glm::vec3(radius * 2));
    physics::WorldShape shape;
    std::size_t n = 0;
    ForEachInMask(mask, [&](std::size_t i) {
        Collider* c = colliders_[i];
        if (c->isTrigger() && !triggers) return true;
        c->ComputeWorldShape(shape);
        if (!shape.aabb.Intersects(query) || !physics::SphereOverlapsShape(center, radius, shape)) return true;
        results[n++] = c;
        return n < results.size();
    });
    return static_cast<int>(n);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask,
                                              QueryTriggerInteraction q) {
    PhysicsWorld& w = World();
    std::vector<Collider*> out(w.ColliderCount());
    out.resize(static_cast<std::size_t>(w.OverlapSphere(center, radius, out, mask, q)));
    return out;
}

PhysicsWorld& Physics::World() {
    Engine& e = Engine::Current();
    if (auto* w = e.GetSystem<PhysicsWorld>()) return *w;
    return e.EmplaceSystem<PhysicsWorld>();
}

// ---------------------------------------------------------------------------------------------
// Fixed step: bodies, then triggers

void PhysicsWorld::FixedStep(double fixedDelta) {
    const auto dt = static_cast<float>(fixedDelta);
    for (std::size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->Integrate(dt, gravity);
    UpdateTriggers();
}

namespace {
// Where a box starts along the sweep axis, as a sort key: a box that is not a number touches
// nothing and goes last, so that it cannot break the order of the others.
float StartKey(float lo) { return std::isnan(lo) ? std::numeric_limits<float>::infinity() : lo; }
}  // namespace

void PhysicsWorld::UpdateTriggers() {
    // Measure again what changed since the last pass: shapes of moved colliders as they stand
    // after the bodies moved, and what the pair test asks of each collider. When no collider
    // setting changed anywhere and no body is about, a collider whose transform kept its world
    // stamp is as it was, and only its transform is looked at.
    const std::size_t n = colliders_.size();
    moved_.assign(n, 0);
    bool anyMoved = false;
    const std::uint64_t settings = Collider::SettingsChanges();
    const bool settingsKept = settings == settingsAt_;
    settingsAt_ = settings;
    for (std::size_t i = 0; i < n; ++i) {
        ColliderInfo& info = info_[i];
        // The transforms lie all over the heap: ask for the next ones early.
        if (i + 8 < n) __builtin_prefetch(info_[i + 8].transform);
        const std::uint64_t stamp = info.transform->worldMatrixStamp();
        if (settingsKept && bodies_.empty() && info.valid && info.stamp == stamp && !info.body && !info.mesh) continue;
        Collider* c = colliders_[i];
        const bool trigger = c->isTrigger();
        // Without bodies in the world no collider has one; skip the hierarchy walk.
        const Rigidbody* body = bodies_.empty() ? nullptr : c->attachedRigidbody();
        if (info.valid && info.stamp == stamp && info.version == c->shapeVersion_ && info.trigger == trigger &&
            info.body == body && !info.mesh)
            continue;
        c->ComputeWorldShape(shapes_[i]);
        info.stamp = stamp;
        info.version = c->shapeVersion_;
        info.valid = true;
        info.trigger = trigger;
        info.mesh = shapes_[i].kind == physics::ShapeKind::Mesh;
        info.object = c->gameObject();
        info.body = body;
        info.lo = shapes_[i].aabb.min()[axis_];
        info.hi = shapes_[i].aabb.max()[axis_];
        boxes_[i] = SlotBox{shapes_[i].aabb.min(), shapes_[i].aabb.max(), trigger};
        moved_[i] = 1;
        anyMoved = true;
    }
    // Nothing moved and nothing came or went: every pair is as it was.
    if (!anyMoved && orderValid_) return;

    if (!orderValid_) {
        // Sweep along the axis on which the colliders spread most (up, in a tower).
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (std::size_t i = 0; i < n; ++i) {
            lo = glm::min(lo, shapes_[i].aabb.center);
            hi = glm::max(hi, shapes_[i].aabb.center);
        }
        const glm::vec3 spread = hi - lo;
        const int axis = spread.y >= spread.x && spread.y >= spread.z ? 1 : (spread.x >= spread.z ? 0 : 2);
        if (axis != axis_) {
            axis_ = axis;
            for (std::size_t i = 0; i < n; ++i) {
                info_[i].lo = shapes_[i].aabb.min()[axis_];
                info_[i].hi = shapes_[i].aabb.max()[axis_];
            }
        }
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = i;
        std::sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
            return StartKey(info_[a].lo) < StartKey(info_[b].lo);
        });
        starts_.resize(n);
        rank_.resize(n);
        longest_ = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t slot = order_[k];
            starts_[k] = StartKey(info_[slot].lo);
            rank_[slot] = k;
            longest_ = std::max(longest_, info_[slot].hi - info_[slot].lo);
        }
        orderValid_ = true;
    } else {
        // Starts of the moved ones changed: move each back into place (few move at a time, and
        // not far). The longest box only grows until the next rebuild, which keeps the search
        // below a superset.
        for (std::size_t m = 0; m < n; ++m) {
            if (!moved_[m]) continue;
            const float key = StartKey(info_[m].lo);
            longest_ = std::max(longest_, info_[m].hi - info_[m].lo);
            std::size_t r = rank_[m];
            for (; r > 0 && starts_[r - 1] > key; --r) {
                order_[r] = order_[r - 1];
                starts_[r] = starts_[r - 1];
                rank_[order_[r]] = r;
            }
            for (; r + 1 < n && starts_[r + 1] < key; ++r) {
                order_[r] = order_[r + 1];
                starts_[r] = starts_[r + 1];
                rank_[order_[r]] = r;
            }
            order_[r] = m;
            starts_[r] = key;
            rank_[m] = r;
        }
    }
    const float longest = longest_;

    // Contacts between colliders that both stayed put hold as they were; every moved collider is
    // tested against those whose boxes can reach it along the sweep axis (a pair of two moved
    // ones once, from the lower slot).
    now_.clear();
    for (const Contact& k : contacts_) {
        const int ia = k.ca->worldIndex_, ib = k.cb->worldIndex_;
        if (ia < 0 || ib < 0 || moved_[static_cast<std::size_t>(ia)] || moved_[static_cast<std::size_t>(ib)]) continue;
        now_.push_back(k);
    }
    for (std::size_t m = 0; m < n; ++m) {
        if (!moved_[m]) continue;
        const ColliderInfo& a = info_[m];
        const physics::WorldShape& sa = shapes_[m];
        // A box reaching this one starts at most `longest` before it (with room for rounding).
        const float from = a.lo - longest - (std::abs(a.lo) + longest) * 1e-5f;
        const auto first = std::lower_bound(starts_.begin(), starts_.end(), from);
        const auto last = std::upper_bound(first, starts_.end(), a.hi);
        const SlotBox& ba = boxes_[m];
        for (auto it = first; it != last; ++it) {
            const std::size_t j = order_[static_cast<std::size_t>(it - starts_.begin())];
            if (j == m || (moved_[j] && j < m)) continue;
            // The same test as Bounds::Intersects, on the boxes kept side by side.
            const SlotBox& bb = boxes_[j];
            if (!ba.trigger && !bb.trigger) continue;
            if (!(ba.lo.x <= bb.hi.x && ba.hi.x >= bb.lo.x && ba.lo.y <= bb.hi.y && ba.hi.y >= bb.lo.y &&
                  ba.lo.z <= bb.hi.z && ba.hi.z >= bb.lo.z))
                continue;
            const ColliderInfo& b = info_[j];
            if (a.object == b.object || (a.body && a.body == b.body)) continue;
            if (!physics::Overlap(sa, shapes_[j])) continue;
            Contact k{colliders_[m]->GetInstanceID(), colliders_[j]->GetInstanceID(), colliders_[m], colliders_[j], false};
            if (k.a > k.b) {
                std::swap(k.a, k.b);
                std::swap(k.ca, k.cb);
            }
            now_.push_back(k);
        }
    }
    std::sort(now_.begin(), now_.end());

    // Compare with the contacts of the last step.
    std::vector<Event> exits, enters;
    std::size_t oi = 0, ni = 0;
    while (oi < contacts_.size() || ni < now_.size()) {
        if (ni == now_.size() || (oi < contacts_.size() && contacts_[oi] < now_[ni])) {
            const Contact& k = contacts_[oi++];
            if (k.announced) exits.push_back(Event{Ref<Collider>(k.ca), Ref<Collider>(k.cb), k.a, k.b, false});
        } else if (oi == contacts_.size() || now_[ni] < contacts_[oi]) {
            const Contact& k = now_[ni++];
            enters.push_back(Event{Ref<Collider>(k.ca), Ref<Collider>(k.cb), k.a, k.b, true});
        } else {
            now_[ni++].announced = contacts_[oi++].announced;
        }
    }
    contacts_.swap(now_);
    Deliver(exits);
    Deliver(enters);
}

void PhysicsWorld::Deliver(const std::vector<Event>& events) {
    for (const Event& e : events) {
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        if (e.enter) {
            // A callback before this one may have ended the contact already.
            const Contact key{e.ida, e.idb};
            auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key);
            if (it == contacts_.end() || it->a != e.ida || it->b != e.idb || it->announced) continue;
            it->announced = true;
        }
        Notify(a, b, e.enter);
        Notify(e.b.Get(), e.a.Get(), e.enter);
    }
}

}  // namespace engine
