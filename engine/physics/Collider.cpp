#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"

namespace engine {
namespace {
// The object's world placement as a 3x3 linear part and a translation, read from the transform's
// cached world matrix (queries look at every collider on every fixed step).
struct Affine {
    glm::mat3 linear{1.0f};
    glm::vec3 translation{0.0f};
    glm::vec3 Apply(const glm::vec3& p) const { return linear * p + translation; }
};
Affine WorldAffine(const glm::mat4& m) { return Affine{glm::mat3(m), glm::vec3(m[3])}; }
Affine WorldAffine(const Transform& t) { return WorldAffine(t.localToWorldMatrix()); }

// Splits the placement into unit axes and their scale; a zero axis keeps its unit direction so
// that shapes flatten instead of turning into NaN.
struct Frame {
    Affine affine;
    glm::vec3 axes[3];
    glm::vec3 scale;
};
Frame WorldFrame(const glm::mat4& world) {
    Frame f;
    f.affine = WorldAffine(world);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 col = f.affine.linear[i];
        const float len = glm::length(col);
        f.scale[i] = len;
        glm::vec3 unit(0.0f);
        unit[i] = 1;
        f.axes[i] = len > 1e-12f ? col / len : unit;
    }
    return f;
}
Bounds BoxAabb(const glm::vec3& c, const glm::vec3 axes[3], const glm::vec3& half) {
    glm::vec3 ext(0.0f);
    for (int i = 0; i < 3; ++i) ext += glm::abs(axes[i]) * half[i];
    return Bounds(c, ext * 2.0f);
}
}  // namespace

Collider::~Collider() = default;

void Collider::Touch() {
    ++shapeVersion_;
    ++settingsChanges_;
    // The world's next pass looks at this collider again (one outside the world is measured
    // afresh when it comes in).
    if (worldIndex_ >= 0 && !settingsNoted_) {
        settingsNoted_ = true;
        Physics::World().NoteSettingsChanged(this);
    }
}

void Collider::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject() || !gameObject()->activeInHierarchy() || IsBeingDestroyed()) return;
    Engine& engine = Engine::Current();
    if (enabled) engine.ActivateComponent(this);
    else engine.DeactivateComponent(this);
}

int Collider::layer() const { return gameObject()->layer(); }

Rigidbody* Collider::attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody>(); }

Bounds Collider::bounds() const {
    physics::WorldShape s;
    ComputeWorldShape(s);
    return s.aabb;
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& point) const {
    physics::WorldShape s;
    ComputeWorldShape(s);
    return physics::ClosestPoint(s, point);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    physics::WorldShape s;
    ComputeWorldShape(s);
    physics::ShapeHit h;
    if (!physics::RayShape(ray, s, maxDistance, h)) return false;
    hit.collider = const_cast<Collider*>(this);
    hit.distance = h.distance;
    hit.normal = h.normal;
    hit.point = ray.GetPoint(h.distance);
    return true;
}

void Collider::OnEnable() { Physics::World().Add(this); }

void Collider::OnDisable() {
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* w = e->GetSystem<PhysicsWorld>()) w->Remove(this);
}

void BoxCollider::ComputeWorldShape(physics::WorldShape& out) const { WorldShapeAt(transform()->localToWorldMatrix(), out); }

void BoxCollider::WorldShapeAt(const glm::mat4& world, physics::WorldShape& out) const {
    const Frame f = WorldFrame(world);
    out.kind = physics::ShapeKind::Box;
    out.center = f.affine.Apply(center_);
    for (int i = 0; i < 3; ++i) {
        out.axes[i] = f.axes[i];
        out.half[i] = std::abs(size_[i]) * f.scale[i] * 0.5f;
    }
    out.aabb = BoxAabb(out.center, out.axes, out.half);
}

bool BoxCollider::RoughBounds(const glm::mat4& world, const glm::vec3& center, const glm::vec3& size, glm::vec3& lo, glm::vec3& hi) {
    // Each axis of the measured box is a column made unit, times the size scaled by the column's
    // length: the columns themselves give the same extent, up to rounding, without the roots.
    const glm::vec3 x(world[0]), y(world[1]), z(world[2]);
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 c = x * center.x + y * center.y + z * center.z + glm::vec3(world[3]);
    const glm::vec3 ext = glm::abs(x) * half.x + glm::abs(y) * half.y + glm::abs(z) * half.z;
    const glm::vec3 pad = ext * 1e-4f + glm::abs(c) * 1e-5f + glm::vec3(1e-5f);
    lo = c - ext - pad;
    hi = c + ext + pad;
    // Not a number or infinite anywhere makes the sum so.
    const float probe = lo.x + lo.y + lo.z + hi.x + hi.y + hi.z;
    return probe - probe == 0.0f;
}

void SphereCollider::ComputeWorldShape(physics::WorldShape& out) const {
    const Frame f = WorldFrame(transform()->localToWorldMatrix());
    out.kind = physics::ShapeKind::Sphere;
    out.center = f.affine.Apply(center_);
    out.radius = std::abs(radius_) * std::max({f.scale.x, f.scale.y, f.scale.z});
    out.aabb = Bounds(out.center, glm::vec3(out.radius * 2.0f));
}

void MeshCollider::ComputeWorldShape(physics::WorldShape& out) const {
    out.kind = physics::ShapeKind::Mesh;
    out.triangles.clear();
    if (!mesh_ || mesh_->vertices.empty()) {
        out.center = transform()->position();
        out.aabb = Bounds(out.center, glm::vec3(0.0f));
        return;
    }
    const Affine m = WorldAffine(*transform());
    const auto& v = mesh_->vertices;
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    out.triangles.reserve(mesh_->triangles.size());
    for (std::size_t i = 0; i + 2 < mesh_->triangles.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t idx = mesh_->triangles[i + static_cast<std::size_t>(k)];
            if (idx >= v.size()) continue;  // a broken index drops its triangle below
            const glm::vec3 p = m.Apply(v[idx]);
            out.triangles.push_back(p);
        }
        if (out.triangles.size() % 3 != 0) out.triangles.resize(out.triangles.size() / 3 * 3);
    }
    for (const glm::vec3& p : out.triangles) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    if (out.triangles.empty()) lo = hi = transform()->position();
    out.aabb = Bounds::FromMinMax(lo, hi);
    out.center = out.aabb.center;
}

}  // namespace engine
