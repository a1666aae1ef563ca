/*
 * Turns forces, torques and gravity into motion of the object's transform. Lasting pushes gather
 * as accelerations in force_ and torque_, while impulses and velocity changes alter the velocities
 * directly; Integrate applies and empties the accumulators, then moves the transform. Torques that
 * depend on mass pass through an inertia worked out on demand from the collider. Changes to the
 * spin made here end in ClampSpin, so the cap holds between steps as well.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

Rigidbody::Rigidbody() { ++live_; }

Rigidbody::~Rigidbody() { --live_; }

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    ClampSpin();
}

// With mass 2, a Force of 10 adds 5 to force_, which a step of 0.02 turns into 0.1 of velocity; an
// Impulse of 10 adds 5 to the velocity at once.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: force_ += force / mass_; break;
        case ForceMode::Acceleration: force_ += force; break;
        case ForceMode::Impulse: velocity_ += force / mass_; break;
        case ForceMode::VelocityChange: velocity_ += force; break;
    }
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) { AddForce(transform()->TransformDirection(force), mode); }

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += ByInverseInertia(torque); break;
        case ForceMode::Acceleration: torque_ += torque; break;
        case ForceMode::Impulse:
            angularVelocity_ += ByInverseInertia(torque);
            ClampSpin();
            break;
        case ForceMode::VelocityChange:
            angularVelocity_ += torque;
            ClampSpin();
            break;
    }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) { AddTorque(transform()->TransformDirection(torque), mode); }

// A world torque turned into angular acceleration through the inertia in the body's own axes.
glm::vec3 Rigidbody::ByInverseInertia(const glm::vec3& worldTorque) const {
    const glm::quat r = transform()->rotation();
    // The inertia is diagonal only in the body's axes, so the torque is rotated in, divided per
    // axis and rotated back.
    const glm::vec3 local = glm::inverse(r) * worldTorque;
    return r * (local / inertiaTensor());
}

void Rigidbody::ClampSpin() {
    const float w = glm::length(angularVelocity_);
    // Scaling keeps the spin axis: a spin of 14 under a cap of 7 is halved. The second test avoids
    // dividing by zero when the cap is negative.
    if (w > maxAngularVelocity && w > 0) angularVelocity_ *= maxAngularVelocity / w;
}

glm::vec3 Rigidbody::inertiaTensor() const {
    glm::vec3 size(1.0f);
    const glm::vec3 scale = glm::abs(transform()->lossyScale());
    if (const auto* box = GetComponent<BoxCollider>()) {
        size = glm::abs(box->size()) * scale;
    } else if (const auto* sphere = GetComponent<SphereCollider>()) {
        // The largest axis scale sets the radius under uneven scaling.
        const float r = std::abs(sphere->radius()) * std::max({scale.x, scale.y, scale.z});
        return glm::vec3(std::max(0.4f * mass_ * r * r, 1e-6f));
    } else if (const auto* mesh = GetComponent<MeshCollider>(); mesh && mesh->sharedMesh()) {
        // A mesh counts as a solid box the size of its bounds.
        size = mesh->sharedMesh()->bounds().size * scale;
    }
    const glm::vec3 sq = size * size;
    // Each axis uses the other two sides: mass 12 and size (2, 1, 1) give (2, 5, 5).
    const glm::vec3 i = mass_ / 12.0f * glm::vec3(sq.y + sq.z, sq.x + sq.z, sq.x + sq.y);
    // The floor keeps ByInverseInertia from dividing by zero for flat or empty shapes.
    return glm::max(i, glm::vec3(1e-6f));
}

void Rigidbody::OnEnable() { Physics::World().Add(this); }

void Rigidbody::OnDisable() {
    // With no engine or physics world there is nothing to unregister from.
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* w = e->GetSystem<PhysicsWorld>()) w->Remove(this);
}

void Rigidbody::Integrate(float dt, const glm::vec3& gravity) {
    if (isKinematic) {
        // Pending forces are dropped so they cannot act later if the body stops being kinematic.
        force_ = torque_ = glm::vec3(0.0f);
        return;
    }
    Transform* t = transform();
    if (useGravity) velocity_ += gravity * dt;
    velocity_ += force_ * dt;
    // This factor stays positive however strong the drag, so it cannot reverse the motion: drag 50
    // at a step of 0.02 halves the velocity.
    if (drag > 0) velocity_ *= 1.0f / (1.0f + drag * dt);
    angularVelocity_ += torque_ * dt;
    if (angularDrag > 0) angularVelocity_ *= 1.0f / (1.0f + angularDrag * dt);
    ClampSpin();
    force_ = torque_ = glm::vec3(0.0f);

    // Position uses the velocity just updated, so this must follow the steps above.
    t->SetPosition(t->position() + velocity_ * dt);
    const float w = glm::length(angularVelocity_);
    // Skipping tiny turns also avoids dividing by a zero w.
    if (w * dt > 1e-9f) {
        const glm::quat turn = glm::angleAxis(w * dt, angularVelocity_ / w);
        // The turn multiplies from the left because the spin is in world space; normalizing stops
        // rounding from building up.
        t->SetRotation(glm::normalize(turn * t->rotation()));
    }
}

}  // namespace engine
