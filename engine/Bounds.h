#pragma once
// An axis-aligned box: centre and size. Shared by colliders, meshes, renderers and the code that
// measures objects.
#include <glm/glm.hpp>

namespace engine {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};

    Bounds() = default;
    Bounds(const glm::vec3& c, const glm::vec3& s) : center(c), size(s) {}
    static Bounds FromMinMax(const glm::vec3& mn, const glm::vec3& mx) { return {(mn + mx) * 0.5f, mx - mn}; }

    glm::vec3 extents() const { return size * 0.5f; }
    glm::vec3 min() const { return center - size * 0.5f; }
    glm::vec3 max() const { return center + size * 0.5f; }
    void SetMinMax(const glm::vec3& mn, const glm::vec3& mx) { *this = FromMinMax(mn, mx); }

    // Grows the box to take in a point or another box.
    void Encapsulate(const glm::vec3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
    void Expand(float amount) { size += glm::vec3(amount); }

    // Boundaries count as inside.
    bool Contains(const glm::vec3& p) const {
        const glm::vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    bool Intersects(const Bounds& b) const {
        const glm::vec3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
    }
    glm::vec3 ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min(), max()); }

    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
