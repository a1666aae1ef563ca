#pragma once
// Rays and planes in world space.
#include <glm/glm.hpp>

#include <cmath>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length (zero when built from a zero vector)

    Ray() = default;
    Ray(const glm::vec3& o, const glm::vec3& d) : origin(o) {
        const float len = glm::length(d);
        direction = len > 0 ? d / len : glm::vec3(0.0f);
    }
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance == 0.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0;

    Plane() = default;
    Plane(const glm::vec3& inNormal, const glm::vec3& inPoint) : normal(glm::normalize(inNormal)) { distance = -glm::dot(normal, inPoint); }
    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    bool GetSide(const glm::vec3& p) const { return GetDistanceToPoint(p) > 0; }

    // Where the ray meets the plane. Returns false when it runs parallel or the plane lies behind
    // it; `enter` is then 0 for a parallel ray, or the (negative) distance behind the origin.
    bool Raycast(const Ray& ray, float& enter) const {
        const float along = glm::dot(ray.direction, normal);
        const float dist = -glm::dot(ray.origin, normal) - distance;
        if (std::abs(along) < 1e-7f) {
            enter = 0;
            return false;
        }
        enter = dist / along;
        return enter > 0;
    }
};

}  // namespace engine
