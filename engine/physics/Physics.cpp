/*
 * Installs the physics world on the current engine at first request, runs its fixed step and
 * detaches it from colliders, bodies and transforms at the end.
 */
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

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

PhysicsWorld::PhysicsWorld() = default;

std::size_t PhysicsWorld::ContactCount() const { return contacts_.size(); }

PhysicsWorld::~PhysicsWorld() {
    // With the index back at -1, a later Remove returns at once and Add can register the collider
    // anew.
    for (Collider* c : colliders_) {
        c->worldIndex_ = -1;
        if (GameObject* go = c->gameObject()) --go->worldColliders_;
    }
    for (Rigidbody* b : bodies_) b->worldIndex_ = -1;
    // Watched transforms were handed the address of changed_, which dies with the world; entries
    // freed by Unwatch hold null.
    for (const Watched& w : watched_)
        if (w.transform) w.transform->SetWorldWatch(nullptr, 0);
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
    // Runs after the whole body loop, so contacts are judged by this step's placements.
    UpdateTriggers();
}

}  // namespace engine
