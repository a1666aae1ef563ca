// The trigger pass of each fixed step: measuring moved colliders, who hears, the pair search
// over the broad phase, and delivery of enters and exits.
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

namespace {
// The behaviours that hear about a collider's contacts: those of its object and, when its rigid
// body sits on another object, those of that object too. Objects without a behaviour that
// overrides a trigger hook have nobody to call and are passed over without a look at their
// components.
void Notify(Collider* self, Collider* other, bool enter) {
    if (!self || !other) return;
    GameObject* go = self->gameObject();
    if (go->IsDestroying()) return;
    GameObject* bodyObject = nullptr;
    if (Rigidbody::LiveCount() > 0)
        if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != go) bodyObject = rb->gameObject();
    const bool own = go->HearsTriggers();
    const bool viaBody = bodyObject && bodyObject->HearsTriggers();
    if (!own && !viaBody) return;
    std::vector<Ref<Behaviour>> listeners;
    if (own)
        for (Behaviour* b : go->GetComponents<Behaviour>()) listeners.emplace_back(b);
    if (viaBody)
        for (Behaviour* b : bodyObject->GetComponents<Behaviour>()) listeners.emplace_back(b);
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

constexpr std::size_t kMaxGridCells = 1u << 16;
// Up to this many colliders that hear, one that does not is tested against each of them.
constexpr std::size_t kFewListeners = 4;
}  // namespace

template <class F>
void PhysicsWorld::Search(const physics::CellGrid& grid, const physics::CellRange& r, F&& test) {
    if (++visitMark_ == 0) {  // wrapped: start the marks again
        std::fill(visit_.begin(), visit_.end(), 0u);
        visitMark_ = 1;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z)
                for (const std::uint32_t j : grid.cells[grid.CellIndex(x, y, z)]) {
                    if (visit_[j] == visitMark_) continue;
                    visit_[j] = visitMark_;
                    test(j);
                }
    for (const std::uint32_t j : grid.wide) test(j);
}

void PhysicsWorld::EnsureGrid() {
    if (!grid_.valid) {
        ResolveAll();
        allSlots_.resize(colliders_.size());
        for (std::size_t i = 0; i < allSlots_.size(); ++i) allSlots_[i] = static_cast<std::uint32_t>(i);
        grid_.Build(boxes_, allSlots_, kMaxGridCells);
        gridStale_.clear();
        staleMark_.assign(colliders_.size(), 0);
        return;
    }
    // A pending slot has moved since the grid was laid: it is among the stale.
    for (const std::uint32_t s : gridStale_) {
        staleMark_[s] = 0;
        Resolve(s);
        const physics::CellRange r = grid_.RangeOf(boxes_[s]);
        if (r == grid_.ranges[s]) continue;
        grid_.Erase(s);
        grid_.ranges[s] = r;
        grid_.Insert(s);
    }
    gridStale_.clear();
}

void PhysicsWorld::EnsureHeardGrid() {
    if (heardGrid_.valid) return;
    // A few cells for each collider that hears: rebuilt whenever they change, so kept small.
    heardGrid_.Build(boxes_, hearing_, std::max<std::size_t>(64, 8 * hearing_.size()));
    SlotBox& u = heardBounds_;
    u.lo = glm::vec3(std::numeric_limits<float>::infinity());
    u.hi = glm::vec3(-std::numeric_limits<float>::infinity());
    for (const std::uint32_t i : hearing_) {
        const SlotBox& b = boxes_[i];
        if (!(b.lo.x <= b.hi.x && b.lo.y <= b.hi.y && b.lo.z <= b.hi.z)) {
            // Not a number: no bounds to go by.
            u.lo = glm::vec3(-std::numeric_limits<float>::infinity());
            u.hi = glm::vec3(std::numeric_limits<float>::infinity());
            break;
        }
        u.lo = glm::min(u.lo, b.lo);
        u.hi = glm::max(u.hi, b.hi);
    }
}

// Measures a collider again when anything the pair test reads of it may have changed; true when
// it did. `quick`: no setting of this collider changed since the last pass and no body is about,
// so an unchanged world stamp of its transform says enough.
bool PhysicsWorld::Measure(std::size_t i, bool quick) {
    ColliderInfo& info = info_[i];
    const std::uint64_t stamp = info.transform->worldMatrixStamp();
    if (quick && info.valid && info.stamp == stamp && !info.body && !info.mesh) return false;
    Collider* c = colliders_[i];
    const bool trigger = c->isTrigger();
    // Without bodies in the world no collider has one; with them, this pass found each one's.
    const Rigidbody* body = bodies_.empty() ? nullptr : bodyNow_[i];
    if (info.valid && info.stamp == stamp && info.version == c->shapeVersion_ && info.trigger == trigger && info.body == body && !info.mesh)
        return false;
    info.pending = false;
    c->ComputeWorldShape(shapes_[i]);
    info.stamp = stamp;
    info.version = c->shapeVersion_;
    info.valid = true;
    info.trigger = trigger;
    info.mesh = shapes_[i].kind == physics::ShapeKind::Mesh;
    info.box = shapes_[i].kind == physics::ShapeKind::Box;
    if (info.box) {
        const auto* box = static_cast<const BoxCollider*>(c);
        info.boxCenter = box->center();
        info.boxSize = box->size();
        info.reach = Reach{};
    }
    info.object = c->gameObject();
    info.body = body;
    boxes_[i] = SlotBox{shapes_[i].aabb.min(), shapes_[i].aabb.max(), trigger};
    return true;
}

void PhysicsWorld::Resolve(std::size_t i) {
    ColliderInfo& info = info_[i];
    if (!info.pending) return;
    info.pending = false;
    static_cast<const BoxCollider*>(colliders_[i])->WorldShapeAt(placements_[i].matrix, shapes_[i]);
    boxes_[i] = SlotBox{shapes_[i].aabb.min(), shapes_[i].aabb.max(), info.trigger};
}

// The rough box of a pending box lies within its reach of the placement's origin on every axis:
// the center's offset and the extent along an axis are at most the axes' lengths times the box's
// center and half size, and the reach adds room for the rough box's own widening and rounding.
inline bool PhysicsWorld::ReachCube(ColliderInfo& info, const glm::mat4& m, SlotBox& cube) const {
    const glm::vec3 x(m[0]), y(m[1]), z(m[2]), t(m[3]);
    const glm::vec3 axes2(glm::dot(x, x), glm::dot(y, y), glm::dot(z, z));
    Reach& r = info.reach;
    if (std::memcmp(&axes2, &r.axes2, sizeof axes2) != 0) {
        r.axes2 = axes2;
        const glm::vec3 lengths(std::sqrt(axes2.x), std::sqrt(axes2.y), std::sqrt(axes2.z));
        r.reach = glm::dot(lengths, glm::abs(info.boxCenter) + glm::abs(info.boxSize) * 0.5f) * 1.001f + 1e-4f;
    }
    const float spread = r.reach + (std::abs(t.x) + std::abs(t.y) + std::abs(t.z)) * 2e-5f;
    // Not a number or infinite anywhere (or too large to add up): nothing is sure.
    const float probe = spread + t.x + t.y + t.z;
    if (!(probe - probe == 0.0f)) return false;
    cube.lo = t - glm::vec3(spread);
    cube.hi = t + glm::vec3(spread);
    return true;
}

// Whether `rough` meets the box of a collider that hears (the heard grid is up to date).
bool PhysicsWorld::NearHearing(const SlotBox& rough) {
    if (!rough.Meets(heardBounds_)) return false;
    if (hearing_.size() <= kFewListeners) {
        for (const std::uint32_t j : hearing_)
            if (rough.Meets(boxes_[j])) return true;
        return false;
    }
    const physics::CellRange r = heardGrid_.RangeOf(rough);
    if (r.wide) return true;
    bool near = false;
    Search(heardGrid_, r, [&](std::size_t j) { near = near || rough.Meets(boxes_[j]); });
    return near;
}

void PhysicsWorld::ResolveAll() {
    for (std::size_t i = 0; i < info_.size(); ++i)
        if (info_[i].pending) Resolve(i);
}

PhysicsWorld::Contact PhysicsWorld::ContactOf(std::size_t i, std::size_t j, bool announced) const {
    Contact k{colliders_[i]->GetInstanceID(), colliders_[j]->GetInstanceID(), colliders_[i], colliders_[j], announced};
    if (k.a > k.b) {
        std::swap(k.a, k.b);
        std::swap(k.ca, k.cb);
    }
    return k;
}

bool PhysicsWorld::Touching(std::size_t i, std::size_t j) const {
    const SlotBox& ba = boxes_[i];
    const SlotBox& bb = boxes_[j];
    if (!ba.trigger && !bb.trigger) return false;
    if (!ba.Meets(bb)) return false;
    const ColliderInfo& a = info_[i];
    const ColliderInfo& b = info_[j];
    if (a.object == b.object || (a.body && a.body == b.body)) return false;
    return physics::Overlap(shapes_[i], shapes_[j]);
}

// ---------------------------------------------------------------------------------------------
// Who hears

bool PhysicsWorld::HearsNow(std::size_t slot, const Rigidbody* body) const {
    if (colliders_[slot]->gameObject()->HearsTriggers()) return true;
    return body && body->gameObject()->HearsTriggers();
}

// Whether the hearing of some collider may differ from what the last pass found: an object
// started or stopped hearing, or bodies (which carry hearing to their colliders) are or were about.
bool PhysicsWorld::HearingMayHaveChanged() const { return GameObject::HearingChanges() != hearingAt_ || !bodies_.empty() || hadBodies_; }

void PhysicsWorld::RefreshHearing(bool all) {
    const std::size_t n = colliders_.size();
    hearingAt_ = GameObject::HearingChanges();
    if (!all) {
        for (const std::uint32_t f : fresh_) SetHears(f, HearsNow(f, nullptr));
    } else {
        if (!bodies_.empty()) {
            bodyNow_.resize(n);
            for (std::size_t i = 0; i < n; ++i) bodyNow_[i] = colliders_[i]->attachedRigidbody();
        }
        gained_.assign(n, 0);
        std::vector<std::uint32_t> gained, lost;
        for (std::size_t i = 0; i < n; ++i) {
            const bool now = HearsNow(i, bodies_.empty() ? nullptr : bodyNow_[i]);
            ColliderInfo& info = info_[i];
            if (!info.valid) {
                SetHears(i, now);  // new: it has no contacts yet
            } else if (now && !info.hears) {
                gained_[i] = 1;
                gained.push_back(static_cast<std::uint32_t>(i));
            } else if (!now && info.hears) {
                lost.push_back(static_cast<std::uint32_t>(i));
            }
        }
        if (!gained.empty()) {
            // A pair with a side that heard already is among the contacts; the others touching by
            // the last pass's shapes were contacts too, unheard, and their enters are long past.
            std::vector<Contact> taken;
            for (const std::uint32_t g : gained) {
                Resolve(g);
                for (std::size_t j = 0; j < n; ++j) {
                    if (j == g || !info_[j].valid || info_[j].hears || (gained_[j] && j < g)) continue;
                    Resolve(j);
                    if (!Touching(g, j)) continue;
                    taken.push_back(ContactOf(g, j, true));
                }
            }
            for (const std::uint32_t g : gained) SetHears(g, true);
            std::sort(taken.begin(), taken.end());
            const auto mid = static_cast<std::ptrdiff_t>(contacts_.size());
            contacts_.insert(contacts_.end(), taken.begin(), taken.end());
            std::inplace_merge(contacts_.begin(), contacts_.begin() + mid, contacts_.end());
        }
        for (const std::uint32_t l : lost) SetHears(l, false);
        if (!lost.empty()) {
            std::erase_if(contacts_, [&](const Contact& k) {
                return !info_[static_cast<std::size_t>(k.ca->worldIndex_)].hears &&
                       !info_[static_cast<std::size_t>(k.cb->worldIndex_)].hears;
            });
        }
    }
}

void PhysicsWorld::SetHears(std::size_t slot, bool hears) {
    ColliderInfo& info = info_[slot];
    if (info.hears == hears) return;
    info.hears = hears;
    heardGrid_.valid = false;
    if (hears) {
        info.hearingAt = static_cast<std::uint32_t>(hearing_.size());
        hearing_.push_back(static_cast<std::uint32_t>(slot));
        return;
    }
    // The last of the list takes its place.
    const std::uint32_t last = hearing_.back();
    hearing_[info.hearingAt] = last;
    info_[last].hearingAt = info.hearingAt;
    hearing_.pop_back();
}

// The exits a collider leaving now owes for the pairs that were not followed because nobody heard
// them at the last pass; only the side that has started hearing since takes them in.
void PhysicsWorld::UnheardExits(std::size_t slot, std::vector<Event>& exits) {
    if (!info_[slot].valid || info_[slot].hears) return;
    Collider* c = colliders_[slot];
    Resolve(slot);
    for (std::size_t j = 0; j < colliders_.size(); ++j) {
        if (j == slot || !info_[j].valid || info_[j].hears) continue;
        Resolve(j);
        if (!Touching(slot, j)) continue;
        Collider* o = colliders_[j];
        Event e{Ref<Collider>(c), Ref<Collider>(o), c->GetInstanceID(), o->GetInstanceID(), false};
        if (e.ida > e.idb) {
            std::swap(e.a, e.b);
            std::swap(e.ida, e.idb);
        }
        exits.push_back(std::move(e));
    }
}

// ---------------------------------------------------------------------------------------------
// The pass

void PhysicsWorld::UpdateTriggers() {
    // Measure again what may have changed since the last pass: shapes of moved colliders as they
    // stand after the bodies moved, and what the pair test asks of each collider. Usually only the
    // colliders whose transforms reported a change are looked at.
    const std::size_t n = colliders_.size();
    // A slot moved at this pass carries its number: no clearing between passes, and colliders
    // coming and going cost nothing here (the size follows the largest the world was).
    if (++pass_ == 0) {
        for (ColliderInfo& info : info_) info.movedAt = 0;
        pass_ = 1;
    }
    const std::uint32_t pass = pass_;
    bool anyMoved = false;
    const bool quick = bodies_.empty();
    // The last body just went: every collider that had one must be looked at.
    const bool bodiesWent = hadBodies_ && bodies_.empty();
    // Hearing first, on the shapes of the last pass, so that contacts taken on are compared with
    // this step like any other.
    RefreshHearing(HearingMayHaveChanged());
    hadBodies_ = !bodies_.empty();
    // A moved slot is noted at once: for the queries' stamps, for the heard grid when it hears,
    // and for the grid of all slots; and for the pair search unless it was left pending (a
    // pending box found near a collider that hears joins the search once measured).
    const bool layersKnown = LayersCurrent();
    searched_.clear();
    auto noteMoved = [&](std::uint32_t m) __attribute__((always_inline)) {
        info_[m].movedAt = pass;
        anyMoved = true;
        if (!info_[m].pending) searched_.push_back(m);
        CountLayerChange(layersKnown ? info_[m].layer : colliders_[m]->layer());
        if (info_[m].hears) heardGrid_.valid = false;
        if (grid_.valid && !staleMark_[m]) {
            staleMark_[m] = 1;
            gridStale_.push_back(m);
        }
    };
    if (quick && meshColliders_ == 0 && !bodiesWent) {
        // Measures a collider of a moved transform. Quick, no setting of this collider has changed
        // since it was measured and no body is about: a moved box that nobody hears can be left
        // pending without a look at the collider itself (done in place: most moved colliders are
        // such boxes, and a call cost most of what they take).
        auto look = [&](std::uint32_t i) {
            ColliderInfo& info = info_[i];
            if (info.movedAt == pass) return;
            const Transform* t = info.transform;
            const glm::mat4& world = t->localToWorldMatrix();
            const std::uint64_t stamp = t->worldMatrixStamp();
            if (info.valid && info.stamp == stamp && !info.body && !info.mesh) return;
            if (info.valid && info.box && !info.hears) {
                placements_[i].matrix = world;
                info.stamp = stamp;
                info.pending = true;
                Deferred& d = deferred_.emplace_back();
                d.slot = i;
                d.sure = ReachCube(info, world, d.cube);
            } else if (!Measure(i, true)) {
                return;
            }
            noteMoved(i);
        };
        for (Collider* c : settingsChanged_) {
            const auto i = static_cast<std::uint32_t>(c->worldIndex_);
            if (info_[i].movedAt != pass && Measure(i, false)) noteMoved(i);
        }
        for (const std::uint32_t f : fresh_) look(f);
        // Each listed transform is heard again from now on, and its colliders are looked at while
        // it is at hand (measuring moves nothing, so no notice is missed in between).
        const std::uint32_t* const keys = changed_.data();
        const std::size_t listed = changed_.size();
        for (std::size_t k = 0; k < listed; ++k) {
            // The entries, transforms and slots of the listed lie all over the heap: each is asked
            // for a few keys ahead, once what leads to it has had time to arrive.
            if (k + 8 < listed) __builtin_prefetch(&watched_[keys[k + 8]]);
            if (k + 4 < listed) {
                const Watched& ahead = watched_[keys[k + 4]];
                if (ahead.transform) ahead.transform->PrefetchWorld();
                if (const auto slots = ahead.slots.view(); !slots.empty()) {
                    __builtin_prefetch(&info_[slots[0]]);
                    __builtin_prefetch(&placements_[slots[0]], 1);
                }
            }
            const Watched& w = watched_[keys[k]];
            if (w.transform) w.transform->TakeWorldNotice();
            for (const std::uint32_t i : w.slots.view()) look(i);
        }
    } else {
        for (const std::uint32_t key : changed_)
            if (const Transform* t = watched_[key].transform) t->TakeWorldNotice();
        for (std::size_t i = 0; i < n; ++i) {
            // The transforms lie all over the heap: ask for the next ones early.
            if (i + 8 < n) __builtin_prefetch(info_[i + 8].transform);
            if (Measure(i, quick && !colliders_[i]->settingsNoted_)) noteMoved(static_cast<std::uint32_t>(i));
        }
    }
    for (Collider* c : settingsChanged_) c->settingsNoted_ = false;
    settingsChanged_.clear();
    changed_.clear();
    changedSeen_ = 0;
    movingLayers_ = 0;
    fresh_.clear();
    // Nothing moved: every pair is as it was (colliders that went have ended theirs).
    if (!anyMoved) return;
    // Marks older than the current search mean nothing, whichever collider has the slot now.
    if (visit_.size() < n) visit_.resize(n, 0u);
    if (!deferred_.empty()) {
        // Boxes left pending whose rough box reaches the colliders that hear are measured now;
        // the others cannot touch any of them.
        EnsureHeardGrid();
        for (const Deferred& p : deferred_) {
            // Most boxes are away from every collider that hears: told without a call. The rest is
            // told by the rough box, which the cube holds (so a search by the cube would only come
            // first: boxes near the bounds of those that hear are, in practice, near one of them).
            if (p.sure && !p.cube.Meets(heardBounds_)) continue;
            const std::uint32_t d = p.slot;
            SlotBox rough;
            const ColliderInfo& info = info_[d];
            if (!BoxCollider::RoughBounds(placements_[d].matrix, info.boxCenter, info.boxSize, rough.lo, rough.hi) || NearHearing(rough)) {
                Resolve(d);
                searched_.push_back(d);
            }
        }
        deferred_.clear();
    }

    // Contacts between colliders that both stayed put hold as they were. A moved collider that
    // hears is tested against every other that shares a cell with it; one that does not, only
    // against those that hear (a pair of two moved ones once, from the lower slot, whose search
    // always covers the pair).
    now_.clear();
    for (const Contact& k : contacts_) {
        const int ia = k.ca->worldIndex_, ib = k.cb->worldIndex_;
        if (ia < 0 || ib < 0 || info_[ia].movedAt == pass || info_[ib].movedAt == pass) continue;
        now_.push_back(k);
    }
    // The boxes still pending are far from every collider that hears (a search made measured
    // them all, and would find nothing for them).
    for (const std::uint32_t m : searched_) {
        const bool hears = info_[m].hears;
        auto test = [&](std::size_t j) {
            if (j == m || (info_[j].movedAt == pass && j < m)) return;
            if (!hears && !info_[j].hears) return;
            if (!Touching(m, j)) return;
            now_.push_back(ContactOf(m, j, false));
        };
        if (hears) {
            EnsureGrid();  // which leaves nothing pending
            const physics::CellRange& r = grid_.ranges[m];
            if (r.wide) {
                for (std::size_t j = 0; j < n; ++j) test(j);
            } else {
                Search(grid_, r, test);
            }
            continue;
        }
        if (hearing_.size() <= kFewListeners) {
            for (const std::uint32_t j : hearing_) test(j);
            continue;
        }
        EnsureHeardGrid();
        const SlotBox& b = boxes_[m];
        if (!b.Meets(heardBounds_)) continue;  // far from every collider that hears
        const physics::CellRange r = heardGrid_.RangeOf(b);
        if (r.wide) {
            for (const std::uint32_t j : hearing_) test(j);
        } else {
            Search(heardGrid_, r, test);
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
