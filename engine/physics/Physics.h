#pragma once
// Physics queries and the per-engine physics world. The world is an engine system, installed on
// the current engine the first time anything asks for it; it integrates rigid bodies and then
// raises trigger enter and exit on every fixed step.
//
// Trigger pairs are a trigger volume and any other collider (trigger or not) on another object.
// Enter and exit go to the active, enabled behaviours of both objects (and of the object holding a
// collider's rigid body, if that is another one). A collider that is disabled, deactivated or
// destroyed while touching a trigger ends its contacts at once: the side that is still there gets
// its exit, so counts of "who is inside" stay right.
//
// Only pairs that somebody hears are looked for: a collider hears when its object, or the object
// of its rigid body, has a behaviour overriding OnTriggerEnter or OnTriggerExit. The calls are the
// same as if every pair were followed: a collider that starts hearing takes on the contacts it
// had at the last fixed step as already entered (it hears their exits, not their enters), and a
// pair nobody hears any more is dropped without a call.
//
// The world's work lives by concern: registration of colliders and bodies (ColliderRegistry.cpp),
// the grid of cells the pair search goes by (BroadPhase.h), the trigger pass (TriggerTracker.cpp)
// and the queries with their per-layer index (Queries.cpp).
//
// Queries see active, enabled colliders on the layers of the mask. Results of OverlapSphere are
// plain pointers valid until something is destroyed: use them at once.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Engine.h"
#include "engine/physics/BroadPhase.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Layers.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
namespace physics {
struct WorldShape;
}

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Whether queries that say UseGlobal see trigger volumes.
    bool queriesHitTriggers = true;

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggerInteraction q) const;
    // Every hit along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggerInteraction q) const;
    int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results, LayerMask mask, QueryTriggerInteraction q) const;
    // The same search among `candidates` only, found in the same order: for a caller that knows
    // which colliders can be near (those of its own floor), at a cost that does not grow with the
    // rest of the world. Candidates that are not in the world (inactive, disabled) are not found.
    int OverlapSphereAmong(const glm::vec3& center, float radius, std::span<Collider* const> candidates, std::span<Collider*> results,
                           LayerMask mask, QueryTriggerInteraction q) const;

    // A number that stays the same while nothing a query on `mask` could find has changed: no
    // collider on those layers came, went, moved or changed shape, and no object with colliders
    // changed layer. (It may also change when nothing did.) A caller that asks the same question
    // every frame can keep the last answer while the number and its own placement hold.
    std::uint64_t QueryStamp(LayerMask mask) const;

    std::size_t ColliderCount() const { return colliders_.size(); }
    std::size_t BodyCount() const { return bodies_.size(); }
    // Trigger contacts currently touching that somebody hears (pairs of two colliders that
    // nobody hears are not followed).
    std::size_t ContactCount() const;

    void FixedStep(double fixedDelta) override;

    // Registration, done by colliders and bodies as they are enabled and disabled.
    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    // A registered collider's shape or trigger flag changed: the next pass measures it in full.
    void NoteSettingsChanged(Collider* c) { settingsChanged_.push_back(c); }

private:
    struct Contact;
    struct Event;
    bool SeesTriggers(QueryTriggerInteraction q) const;
    // Calls f(slot) for every collider on a layer of the mask, in slot order.
    template <class F>
    void ForEachInMask(LayerMask mask, F&& f) const;
    void RefreshLayers() const;
    // The world shape of a slot: the one measured last when still right, else made in `scratch`.
    const physics::WorldShape& ShapeOf(std::size_t slot, physics::WorldShape& scratch) const;
    void UpdateTriggers();
    void Deliver(const std::vector<Event>& events);
    // Whether two measured slots make a trigger pair that touches, by the shapes measured last.
    bool Touching(std::size_t i, std::size_t j) const;
    // The contact of two slots, lower collider id first.
    Contact ContactOf(std::size_t i, std::size_t j, bool announced) const;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Contact> contacts_;  // sorted by collider ids

    // What the trigger pass measured of each collider (same slots as colliders_), kept between
    // steps: a collider whose transform, shape, trigger flag and body are as they were keeps its
    // shape and its contacts with others that stayed put, and is neither measured nor tested
    // again.
    // Cheaper than the rough box: how far from its placement's origin a box can reach, worked out
    // again only when the lengths of the placement's axes change (walking and turning keep them).
    struct Reach {
        glm::vec3 axes2{-1.0f};  // squared lengths of the axes it was worked out for
        float reach = 0;
    };
    // Each on two cache lines of its own: what a pass reads of a moved collider, a query of its
    // shape and the pair test fill the first; the second holds what is read seldom.
    struct alignas(64) ColliderInfo {
        std::uint64_t stamp = 0;  // the transform's world stamp when measured
        const Transform* transform = nullptr;
        const Rigidbody* body = nullptr;
        const GameObject* object = nullptr;
        Reach reach;                // for boxes
        std::uint32_t version = 0;  // the collider's shape version when measured
        std::uint32_t movedAt = 0;  // the last pass that found it moved
        // Its layer as the lists by layer have it while they are current, when it is one of the
        // layers (-1 otherwise): what a move counts the change on.
        mutable std::int8_t layer = -1;
        bool valid = false;
        bool trigger = false;
        bool mesh = false;     // measured on every step
        bool hears = false;    // as of the last pass (then listed in hearing_, at hearingAt)
        bool pending = false;  // a box moved since its shape was made: see placements_
        bool box = false;      // a BoxCollider, of this center and size when measured

        alignas(64) glm::vec3 boxCenter{0.0f};
        glm::vec3 boxSize{0.0f};
        std::uint32_t watch = 0;  // key of its transform in watched_
        std::uint32_t hearingAt = 0;
    };
    std::vector<physics::WorldShape> shapes_;
    std::vector<ColliderInfo> info_;
    // The world boxes of the shapes and trigger flags, for the pair search.
    using SlotBox = physics::SlotBox;
    std::vector<SlotBox> boxes_;
    // A moved box that nobody hears is of interest only near a collider that hears: when its
    // rough box shows it far from all of them, the pass keeps the placement it had and makes its
    // shape (and box) only once something asks for them (Resolve), as it would have made them
    // then. Per slot; read while the slot is pending.
    struct alignas(64) Placement {
        glm::mat4 matrix{1.0f};
    };
    std::vector<Placement> placements_;  // one cache line each
    // A slot this pass made pending, with the cube its reach gives around the placement's origin
    // (made while the placement is at hand; tested once the boxes that hear are up to date).
    struct Deferred {
        SlotBox cube;
        std::uint32_t slot = 0;
        bool sure = false;  // the cube surely holds the box (false: the placement is not a number)
    };
    std::vector<Deferred> deferred_;
    void Resolve(std::size_t slot);
    void ResolveAll();
    bool NearHearing(const SlotBox& rough);
    // The cube around a box placed by `world` that holds its rough box; false when not sure.
    bool ReachCube(ColliderInfo& info, const glm::mat4& world, SlotBox& cube) const;
    std::uint32_t pass_ = 0;
    std::vector<std::uint32_t> searched_;  // the moved slots the pair search starts from
    // The transforms of the colliders, watched: a change of one's world placement lists its key
    // in changed_, so that a pass looks only at the colliders of listed transforms (unless
    // something forces a look at all: colliders came or went, settings changed, bodies, meshes).
    // The slots of one transform's colliders, in the order they came: nearly always one or two,
    // kept in place (a pass looks them up for every transform that moved).
    class SlotList {
    public:
        std::span<const std::uint32_t> view() const {
            return many_.empty() ? std::span<const std::uint32_t>(few_.data(), count_) : std::span<const std::uint32_t>(many_);
        }
        bool empty() const { return count_ == 0; }
        void push_back(std::uint32_t slot);
        void erase(std::uint32_t slot);
        void rename(std::uint32_t from, std::uint32_t to);

    private:
        std::array<std::uint32_t, 2> few_{};
        std::uint32_t count_ = 0;
        std::vector<std::uint32_t> many_;  // all of them, while there are more than two
    };
    struct Watched {
        const Transform* transform = nullptr;
        SlotList slots;
    };
    void Watch(std::size_t slot);
    void Unwatch(std::size_t slot);
    std::vector<Watched> watched_;
    std::vector<std::uint32_t> freeWatches_;
    std::vector<std::uint32_t> changed_;
    // For QueryStamp: per layer, a count of the changes seen to its colliders; the layers with a
    // collider listed in changed_ (each QueryStamp on them counts one more change, since a listed
    // transform reports no further moves until the next pass); how much of changed_ was looked at.
    mutable std::uint64_t layerChanges_[LayerMask::kLayerCount] = {};
    mutable std::uint32_t movingLayers_ = 0;
    mutable std::size_t changedSeen_ = 0;
    static std::int8_t LayerSlot(int layer) { return LayerMask::Everything().Contains(layer) ? static_cast<std::int8_t>(layer) : -1; }
    void CountLayerChange(int layer) const {
        if (LayerMask::Everything().Contains(layer)) ++layerChanges_[layer];
    }
    std::vector<std::uint32_t> fresh_;  // slots added since the last pass, not measured yet
    std::size_t meshColliders_ = 0;
    bool hadBodies_ = false;  // at the last pass
    bool Measure(std::size_t slot, bool quick);
    std::vector<const Rigidbody*> bodyNow_;  // per slot, found at this pass while bodies are about

    // Who hears: each slot's hearing as of the last pass and the slots that hear. A pass first
    // brings hearing up to date (looking at every collider when an object started or stopped
    // hearing or bodies are about, else only at new ones) and takes on or drops contacts as it
    // changed. A collider that goes before then gives exits for the pairs it touched unheard at
    // the last pass, in case somebody hears them by now.
    bool HearsNow(std::size_t slot, const Rigidbody* body) const;
    bool HearingMayHaveChanged() const;
    void RefreshHearing(bool all);
    void UnheardExits(std::size_t slot, std::vector<Event>& exits);
    // Lists or unlists the slot in hearing_ (in no particular order) as its hearing changes.
    void SetHears(std::size_t slot, bool hears);
    std::vector<std::uint32_t> hearing_;
    std::vector<char> gained_;
    std::uint64_t hearingAt_ = 0;  // GameObject::HearingChanges() at the last pass
    // The broad phase: grids of cubic cells, each cell listing the slots whose boxes reach into
    // it; slots whose boxes are too big for cells (or not numbers) are listed apart and tested
    // against every search. One grid holds every slot, for the searches of moved colliders that
    // hear; it is rebuilt after colliders came or went and updated for those that moved, both
    // only when such a search next needs it. The other holds only the slots that hear, for the
    // searches of moved colliders that do not (the common case: they pass by the few that hear),
    // and is rebuilt when those change or move.
    // Calls test(slot) once for every slot of the grid that shares a cell with range r.
    template <class F>
    void Search(const physics::CellGrid& grid, const physics::CellRange& r, F&& test);
    void EnsureGrid();
    physics::CellGrid grid_;
    std::vector<std::uint32_t> gridStale_;  // moved since their cells in grid_ were listed
    std::vector<char> staleMark_;
    std::vector<std::uint32_t> allSlots_;
    physics::CellGrid heardGrid_;
    SlotBox heardBounds_;  // around every box that hears, when heardGrid_ is valid
    void EnsureHeardGrid();
    std::vector<std::uint32_t> visit_;  // per slot: the last search that looked at it
    std::uint32_t visitMark_ = 0;
    std::vector<Contact> now_;
    mutable std::vector<std::uint32_t> among_;  // slots of OverlapSphereAmong's candidates
    // Colliders whose settings changed since the last pass (each once, while settingsNoted_):
    // only they are measured in full; the others keep their shapes while their transforms hold.
    std::vector<Collider*> settingsChanged_;

    // Queries go by layer: the layer of each slot and the slots of each layer in slot order,
    // kept up as colliders come and go, rebuilt when an object with colliders changed layer.
    bool LayersCurrent();
    void DropFromLayers(std::size_t i, std::size_t last);
    mutable std::vector<int> layers_;
    mutable std::vector<std::uint32_t> byLayer_[LayerMask::kLayerCount];
    mutable std::uint64_t layersAt_ = 0;
    mutable bool layersValid_ = false;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The current engine's physics world (installed on first use).
    static PhysicsWorld& World();

    static glm::vec3 gravity() { return World().gravity; }
    static void SetGravity(const glm::vec3& g) { World().gravity = g; }
    static bool queriesHitTriggers() { return World().queriesHitTriggers; }
    static void SetQueriesHitTriggers(bool on) { World().queriesHitTriggers = on; }

    // The nearest hit along the ray within maxDistance.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, LayerMask mask = LayerMask::Everything(),
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return World().Raycast(ray, hit, maxDistance, mask, q);
    }
    static bool Raycast(const Ray& ray, float maxDistance = kInfinity, LayerMask mask = LayerMask::Everything(),
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        RaycastHit ignored;
        return World().Raycast(ray, ignored, maxDistance, mask, q);
    }
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity, LayerMask mask = LayerMask::Everything(),
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return World().RaycastAll(ray, maxDistance, mask, q);
    }
    // Fills `results` with colliders touching the sphere, in no promised order; returns how many
    // (at most the buffer's size).
    static int OverlapSphereNonAlloc(const glm::vec3& center, float radius, std::span<Collider*> results,
                                     LayerMask mask = LayerMask::Everything(),
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return World().OverlapSphere(center, radius, results, mask, q);
    }
    static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, LayerMask mask = LayerMask::Everything(),
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const glm::vec3& center, float radius, LayerMask mask = LayerMask::Everything(),
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        Collider* one[1];
        return World().OverlapSphere(center, radius, one, mask, q) > 0;
    }
};

}  // namespace engine
