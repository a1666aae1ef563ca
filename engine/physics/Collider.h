#pragma once
// Colliders: the shapes that ray casts, overlap queries and trigger volumes see. A collider takes
// part while its object is active and the collider is enabled; it sits on its object's layer.
// Shapes follow their transform (position, rotation and scale) at the moment of each query or
// fixed step; nothing needs to be synced by hand.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/mat4x4.hpp>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/physics/Geometry.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
struct RaycastHit;
namespace physics {
struct WorldShape;
}

class Collider : public Component {
public:
    ~Collider() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsEnabledSelf() const override { return enabled_; }

    // A trigger volume reports enter and exit instead of being solid.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger) {
        isTrigger_ = trigger;
        Touch();
    }

    int layer() const;
    // The rigid body this collider moves with: one on its object or on an ancestor.
    Rigidbody* attachedRigidbody() const;
    // Box around the shape in world space.
    Bounds bounds() const;
    // The point of the shape nearest to `point` (the point itself when it is inside).
    glm::vec3 ClosestPoint(const glm::vec3& point) const;
    // Casts the ray against this collider alone (whatever its layer or trigger flag).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    // The shape in world space, as the physics world sees it now.
    virtual void ComputeWorldShape(physics::WorldShape& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    // Counts changes of collider settings (shape, trigger flag) of all colliders, so that the
    // physics world knows when it can skip looking at the colliders themselves.
    static std::uint64_t SettingsChanges() { return settingsChanges_; }

protected:
    // Raised by every setter of what the world shape is made of (besides the transform), so the
    // physics world knows when a shape it measured is out of date.
    std::uint32_t shapeVersion_ = 0;
    void Touch();

private:
    friend class PhysicsWorld;
    bool enabled_ = true;
    bool isTrigger_ = false;
    int worldIndex_ = -1;         // slot in the physics world's collider list while registered
    bool settingsNoted_ = false;  // listed with the world as changed since its last trigger pass
    static inline std::uint64_t settingsChanges_ = 0;
};

class BoxCollider final : public Collider {
public:
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c) {
        center_ = c;
        Touch();
    }
    glm::vec3 size() const { return size_; }
    void SetSize(const glm::vec3& s) {
        size_ = s;
        Touch();
    }
    void ComputeWorldShape(physics::WorldShape& out) const override;
    // The shape of this box placed by `world` (a local-to-world matrix): the physics world
    // measures a moved box later, from the placement it had, once it needs the shape.
    void WorldShapeAt(const glm::mat4& world, physics::WorldShape& out) const;
    // A box around the shape placed by `world`, a little wider than its measured box and cheaper
    // to make; false when the placement is not a number.
    bool RoughWorldBounds(const glm::mat4& world, glm::vec3& lo, glm::vec3& hi) const { return RoughBounds(world, center_, size_, lo, hi); }
    // The same for a box of that center and size, which the physics world keeps at hand.
    static bool RoughBounds(const glm::mat4& world, const glm::vec3& center, const glm::vec3& size, glm::vec3& lo, glm::vec3& hi);

private:
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c) {
        center_ = c;
        Touch();
    }
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        Touch();
    }
    // The radius grows with the largest axis of the object's scale.
    void ComputeWorldShape(physics::WorldShape& out) const override;

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
};

// A collider made of a mesh's triangles (a single face, a wall, a ground patch). Faces are hit
// from either side. Without a mesh it takes part in nothing. The mesh may be edited in place, so
// its shape is measured again on every step.
class MeshCollider final : public Collider {
public:
    const MeshPtr& sharedMesh() const { return mesh_; }
    void SetSharedMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }
    void ComputeWorldShape(physics::WorldShape& out) const override;

private:
    MeshPtr mesh_;
};

}  // namespace engine
