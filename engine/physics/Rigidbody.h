#pragma once
// A rigid body moves its object by velocity and angular velocity, integrated on the engine's
// fixed steps, with gravity and drag. Bodies can be added to and destroyed on objects at run time.
// Velocity changes and impulses take effect at once (the new velocity reads back immediately);
// forces and accelerations act over the next fixed step.
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // Rigid bodies in existence anywhere, registered or not: with none, no collider has one.
    static int LiveCount() { return live_; }

    float mass() const { return mass_; }
    void SetMass(float m) { mass_ = m > 1e-7f ? m : 1e-7f; }
    bool useGravity = true;
    // Kinematic bodies are moved by their transform only.
    bool isKinematic = false;
    float drag = 0;
    float angularDrag = 0.05f;
    // Spin is capped at this many radians per second.
    float maxAngularVelocity = 7;

    glm::vec3 velocity() const { return velocity_; }
    void SetVelocity(const glm::vec3& v) { velocity_ = v; }
    // World space, radians per second.
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const glm::vec3& w);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Torque in the body's own axes.
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    // Diagonal inertia in the body's own axes, from its collider (a unit cube without one).
    glm::vec3 inertiaTensor() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void Integrate(float dt, const glm::vec3& gravity);
    glm::vec3 ByInverseInertia(const glm::vec3& worldTorque) const;
    void ClampSpin();

    float mass_ = 1;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};   // world, accumulated for the next step (already divided by mass)
    glm::vec3 torque_{0.0f};  // world, accumulated angular acceleration for the next step
    int worldIndex_ = -1;
    static inline int live_ = 0;
};

}  // namespace engine
