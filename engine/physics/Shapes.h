#pragma once
// World-space shapes of colliders and the intersection tests between them. Internal to the
// physics world; colliders describe themselves in these terms.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Bounds.h"
#include "engine/physics/Geometry.h"

namespace engine::physics {

enum class ShapeKind { Sphere, Box, Mesh };

struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Bounds aabb;
    glm::vec3 center{0.0f};                                 // sphere and box
    float radius = 0;                                       // sphere
    glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box: unit axes
    glm::vec3 half{0.0f};                                   // box: half extents along the axes
    std::vector<glm::vec3> triangles;                       // mesh: three world points per triangle
};

struct ShapeHit {
    float distance = 0;
    glm::vec3 normal{0.0f};
};

// The nearest entry of the ray into the shape within [0, maxDistance]. A ray that starts inside a
// sphere or box does not hit it; mesh faces are hit from either side.
bool RayShape(const Ray& ray, const WorldShape& s, float maxDistance, ShapeHit& hit);
// Whether the shapes touch or overlap.
bool Overlap(const WorldShape& a, const WorldShape& b);
// Two boxes, by the separating-axis test alone (what Overlap answers for them).
bool BoxesOverlapBySeparatingAxes(const WorldShape& a, const WorldShape& b);
// True only where the separating-axis test surely finds the boxes overlapping (a point lies deep
// inside both), at a fraction of its cost; false when not sure.
bool BoxesSurelyOverlap(const WorldShape& a, const WorldShape& b);
bool SphereOverlapsShape(const glm::vec3& center, float radius, const WorldShape& s);
glm::vec3 ClosestPoint(const WorldShape& s, const glm::vec3& p);

glm::vec3 ClosestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

}  // namespace engine::physics
