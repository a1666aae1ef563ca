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
    for (const Watched& w : watched_)
        if (w.transform) w.transform->SetWorldWatch(nullptr, 0);
}

void PhysicsWorld::Watch(std::size_t slot) {
    const Transform* t = info_[slot].transform;
    std::uint32_t key = 0;
    // Colliders on one object share its transform's key.
    bool found = false;
    for (std::size_t other = 0; other < slot && !found; ++other)
        if (info_[other].transform == t) {
            key = info_[other].watch;
            found = true;
        }
    if (!found) {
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

void PhysicsWorld::Unwatch(std::size_t slot) {
    Watched& w = watched_[info_[slot].watch];
    std::erase(w.slots, static_cast<std::uint32_t>(slot));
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
    Watch(colliders_.size() - 1);
    if (dynamic_cast<MeshCollider*>(c)) ++meshColliders_;
    gridValid_ = false;
    layersValid_ = false;
}

void PhysicsWorld::Remove(Collider* c) {
    if (c->worldIndex_ < 0) return;
    const auto i = static_cast<std::size_t>(c->worldIndex_);
    Unwatch(i);
    if (i + 1 != colliders_.size()) {
        // The last slot moves into this one.
        for (std::uint32_t& s : watched_[info_.back().watch].slots)
            if (s == colliders_.size() - 1) s = static_cast<std::uint32_t>(i);
    }
    if (dynamic_cast<MeshCollider*>(c)) --meshColliders_;
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = static_cast<int>(i);
    colliders_.pop_back();
    std::swap(shapes_[i], shapes_.back());
    shapes_.pop_back();
    info_[i] = info_.back();
    info_.pop_back();
    boxes_[i] = boxes_.back();
    boxes_.pop_back();
    gridValid_ = false;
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

const physics::WorldShape& PhysicsWorld::ShapeOf(std::size_t i, physics::WorldShape& scratch) const {
    // The shape the trigger pass measured is still the shape when nothing it was made of changed.
    const ColliderInfo& info = info_[i];
    const Collider* c = colliders_[i];
    if (info.valid && !info.mesh && info.stamp == info.transform->worldMatrixStamp() && info.version == c->shapeVersion_)
        return shapes_[i];
    c->ComputeWorldShape(scratch);
    return scratch;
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
        physics::ShapeHit h;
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

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                 QueryTriggerInteraction q) const {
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
        const physics::WorldShape& s = ShapeOf(i, shape);
        if (!s.aabb.Intersects(query) || !physics::SphereOverlapsShape(center, radius, s)) return true;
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

// ---------------------------------------------------------------------------------------------
// Broad phase of the trigger pass: cubic cells over the colliders' boxes. A box's cells run from
// the cell of its low corner to the cell of its high one, by a function that never decreases along
// an axis (positions beyond the grid fall into its border cells), so two boxes that touch always
// share a cell. A box over too many cells, or one that is not a number, is kept apart.

namespace {
constexpr int kMaxCellsPerBox = 64;
constexpr std::size_t kMaxGridCells = 1u << 16;
}  // namespace

int PhysicsWorld::CellOf(float v, int axis) const {
    const float t = (v - gridOrigin_[axis]) / cellSize_;
    if (!(t >= 0.0f)) return 0;
    if (t >= static_cast<float>(dims_[axis])) return dims_[axis] - 1;
    return std::min(static_cast<int>(t), dims_[axis] - 1);
}

PhysicsWorld::CellRange PhysicsWorld::RangeOf(const SlotBox& b) const {
    CellRange r;
    long cells = 1;
    for (int a = 0; a < 3; ++a) {
        if (!(b.lo[a] <= b.hi[a])) {
            r.wide = true;
            return r;
        }
        r.lo[a] = CellOf(b.lo[a], a);
        r.hi[a] = CellOf(b.hi[a], a);
        cells *= r.hi[a] - r.lo[a] + 1;
    }
    r.wide = cells > kMaxCellsPerBox;
    return r;
}

std::size_t PhysicsWorld::CellIndex(int x, int y, int z) const {
    return (static_cast<std::size_t>(x) * static_cast<std::size_t>(dims_[1]) + static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(dims_[2]) +
           static_cast<std::size_t>(z);
}

void PhysicsWorld::InsertInGrid(std::size_t slot) {
    const CellRange& r = ranges_[slot];
    const auto s = static_cast<std::uint32_t>(slot);
    if (r.wide) {
        wide_.push_back(s);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) cells_[CellIndex(x, y, z)].push_back(s);
}

void PhysicsWorld::EraseFromGrid(std::size_t slot) {
    const CellRange& r = ranges_[slot];
    const auto s = static_cast<std::uint32_t>(slot);
    auto take = [s](std::vector<std::uint32_t>& list) {
        const auto it = std::find(list.begin(), list.end(), s);
        if (it == list.end()) return;
        *it = list.back();
        list.pop_back();
    };
    if (r.wide) {
        take(wide_);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) take(cells_[CellIndex(x, y, z)]);
}

void PhysicsWorld::RebuildGrid() {
    const std::size_t n = colliders_.size();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (std::size_t i = 0; i < n; ++i) {
        const SlotBox& b = boxes_[i];
        for (int a = 0; a < 3; ++a) {
            if (std::isfinite(b.lo[a])) lo[a] = std::min(lo[a], b.lo[a]);
            if (std::isfinite(b.hi[a])) hi[a] = std::max(hi[a], b.hi[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
        if (!(lo[a] <= hi[a])) lo[a] = hi[a] = 0.0f;
    // Cells of two units (an actor's stride, a counter's width), larger when the world is huge.
    gridOrigin_ = lo;
    cellSize_ = 2.0f;
    for (;;) {
        std::size_t total = 1;
        for (int a = 0; a < 3; ++a) {
            const double extent = static_cast<double>(hi[a]) - static_cast<double>(lo[a]);
            dims_[a] = static_cast<int>(std::min(extent / cellSize_, 1e6)) + 1;
            total *= static_cast<std::size_t>(dims_[a]);
        }
        if (total <= kMaxGridCells) {
            cells_.resize(total);
            break;
        }
        cellSize_ *= 2.0f;
    }
    for (auto& cell : cells_) cell.clear();
    wide_.clear();
    ranges_.resize(n);
    visit_.assign(n, 0u);
    visitMark_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ranges_[i] = RangeOf(boxes_[i]);
        InsertInGrid(i);
    }
    gridValid_ = true;
}

// Measures a collider again when anything the pair test reads of it may have changed; true when
// it did. `quick`: no collider setting changed anywhere and no body is about, so an unchanged
// world stamp of its transform says enough.
bool PhysicsWorld::Measure(std::size_t i, bool quick) {
    ColliderInfo& info = info_[i];
    const std::uint64_t stamp = info.transform->worldMatrixStamp();
    if (quick && info.valid && info.stamp == stamp && !info.body && !info.mesh) return false;
    Collider* c = colliders_[i];
    const bool trigger = c->isTrigger();
    // Without bodies in the world no collider has one; skip the hierarchy walk.
    const Rigidbody* body = bodies_.empty() ? nullptr : c->attachedRigidbody();
    if (info.valid && info.stamp == stamp && info.version == c->shapeVersion_ && info.trigger == trigger &&
        info.body == body && !info.mesh)
        return false;
    c->ComputeWorldShape(shapes_[i]);
    info.stamp = stamp;
    info.version = c->shapeVersion_;
    info.valid = true;
    info.trigger = trigger;
    info.mesh = shapes_[i].kind == physics::ShapeKind::Mesh;
    info.object = c->gameObject();
    info.body = body;
    boxes_[i] = SlotBox{shapes_[i].aabb.min(), shapes_[i].aabb.max(), trigger};
    return true;
}

void PhysicsWorld::UpdateTriggers() {
    // Measure again what may have changed since the last pass: shapes of moved colliders as they
    // stand after the bodies moved, and what the pair test asks of each collider. Usually only the
    // colliders whose transforms reported a change are looked at.
    const std::size_t n = colliders_.size();
    moved_.assign(n, 0);
    movedSlots_.clear();
    const std::uint64_t settings = Collider::SettingsChanges();
    const bool settingsKept = settings == settingsAt_;
    settingsAt_ = settings;
    const bool quick = settingsKept && bodies_.empty();
    // The last body just went: every collider that had one must be looked at.
    const bool bodiesWent = hadBodies_ && bodies_.empty();
    hadBodies_ = !bodies_.empty();
    for (const std::uint32_t key : changed_)
        if (const Transform* t = watched_[key].transform) t->TakeWorldNotice();
    if (quick && gridValid_ && meshColliders_ == 0 && !bodiesWent) {
        for (const std::uint32_t key : changed_)
            for (const std::uint32_t i : watched_[key].slots)
                if (!moved_[i] && Measure(i, true)) {
                    moved_[i] = 1;
                    movedSlots_.push_back(i);
                }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // The transforms lie all over the heap: ask for the next ones early.
            if (i + 8 < n) __builtin_prefetch(info_[i + 8].transform);
            if (Measure(i, quick)) {
                moved_[i] = 1;
                movedSlots_.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    changed_.clear();
    const bool anyMoved = !movedSlots_.empty();
    // Nothing moved and nothing came or went: every pair is as it was.
    if (!anyMoved && gridValid_) return;

    if (!gridValid_) {
        RebuildGrid();
    } else {
        for (const std::uint32_t m : movedSlots_) {
            const CellRange r = RangeOf(boxes_[m]);
            if (r == ranges_[m]) continue;
            EraseFromGrid(m);
            ranges_[m] = r;
            InsertInGrid(m);
        }
    }

    // Contacts between colliders that both stayed put hold as they were; every moved collider is
    // tested against those that share a cell with it (a pair of two moved ones once, from the
    // lower slot).
    now_.clear();
    for (const Contact& k : contacts_) {
        const int ia = k.ca->worldIndex_, ib = k.cb->worldIndex_;
        if (ia < 0 || ib < 0 || moved_[static_cast<std::size_t>(ia)] || moved_[static_cast<std::size_t>(ib)]) continue;
        now_.push_back(k);
    }
    for (const std::uint32_t m : movedSlots_) {
        const ColliderInfo& a = info_[m];
        const physics::WorldShape& sa = shapes_[m];
        const SlotBox& ba = boxes_[m];
        auto test = [&](std::size_t j) {
            if (j == m || (moved_[j] && j < m)) return;
            // The same test as Bounds::Intersects, on the boxes kept side by side.
            const SlotBox& bb = boxes_[j];
            if (!ba.trigger && !bb.trigger) return;
            if (!(ba.lo.x <= bb.hi.x && ba.hi.x >= bb.lo.x && ba.lo.y <= bb.hi.y && ba.hi.y >= bb.lo.y &&
                  ba.lo.z <= bb.hi.z && ba.hi.z >= bb.lo.z))
                return;
            const ColliderInfo& b = info_[j];
            if (a.object == b.object || (a.body && a.body == b.body)) return;
            if (!physics::Overlap(sa, shapes_[j])) return;
            Contact k{colliders_[m]->GetInstanceID(), colliders_[j]->GetInstanceID(), colliders_[m], colliders_[j], false};
            if (k.a > k.b) {
                std::swap(k.a, k.b);
                std::swap(k.ca, k.cb);
            }
            now_.push_back(k);
        };
        const CellRange& r = ranges_[m];
        if (r.wide) {
            for (std::size_t j = 0; j < n; ++j) test(j);
            continue;
        }
        if (++visitMark_ == 0) {  // wrapped: start the marks again
            std::fill(visit_.begin(), visit_.end(), 0u);
            visitMark_ = 1;
        }
        for (int x = r.lo[0]; x <= r.hi[0]; ++x)
            for (int y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int z = r.lo[2]; z <= r.hi[2]; ++z)
                    for (const std::uint32_t j : cells_[CellIndex(x, y, z)]) {
                        if (visit_[j] == visitMark_) continue;
                        visit_[j] = visitMark_;
                        test(j);
                    }
        for (const std::uint32_t j : wide_) test(j);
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
