#pragma once
// The records of the trigger pass that registration shares: a contact followed between steps and
// an enter or exit waiting to be delivered. Included only by the physics world's own sources.
#include <cstdint>

#include "engine/Object.h"
#include "engine/physics/Physics.h"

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

}  // namespace engine
