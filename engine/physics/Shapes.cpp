#include "engine/physics/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine::physics {
namespace {
constexpr float kEps = 1e-6f;

glm::vec3 BoxClosest(const WorldShape& b, const glm::vec3& p) {
    const glm::vec3 d = p - b.center;
    glm::vec3 q = b.center;
    for (int i = 0; i < 3; ++i) q += b.axes[i] * std::clamp(glm::dot(d, b.axes[i]), -b.half[i], b.half[i]);
    return q;
}

bool RaySphere(const Ray& ray, const glm::vec3& c, float r, float maxDistance, ShapeHit& hit) {
    const glm::vec3 m = ray.origin - c;
    const float cc = glm::dot(m, m) - r * r;
    if (cc < 0) return false;  // starts inside
    const float b = glm::dot(m, ray.direction);
    if (b > 0) return false;  // outside and pointing away
    const float disc = b * b - cc;
    if (disc < 0) return false;
    const float t = -b - std::sqrt(disc);
    if (t > maxDistance) return false;
    hit.distance = std::max(0.0f, t);
    hit.normal = glm::normalize(ray.GetPoint(hit.distance) - c);
    return true;
}

bool RayBox(const Ray& ray, const WorldShape& b, float maxDistance, ShapeHit& hit) {
    const glm::vec3 rel = ray.origin - b.center;
    float tmin = 0, tmax = maxDistance;
    int enterAxis = -1;
    float enterSign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float o = glm::dot(rel, b.axes[i]);
        const float d = glm::dot(ray.direction, b.axes[i]);
        if (std::abs(o) > b.half[i]) inside = false;
        if (std::abs(d) < kEps) {
            if (std::abs(o) > b.half[i]) return false;
            continue;
        }
        float t1 = (-b.half[i] - o) / d, t2 = (b.half[i] - o) / d;
        float sign = -1;  // entering through the negative face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (inside || enterAxis < 0) return false;
    hit.distance = tmin;
    hit.normal = b.axes[enterAxis] * enterSign;
    return true;
}

bool RayTriangle(const Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, float maxDistance, ShapeHit& hit) {
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(ray.direction, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) return false;
    const float inv = 1.0f / det;
    const glm::vec3 s = ray.origin - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(ray.direction, q) * inv;
    if (v < 0 || u + v > 1) return false;
    const float t = glm::dot(e2, q) * inv;
    if (t < 0 || t > maxDistance) return false;
    glm::vec3 n = glm::normalize(glm::cross(e1, e2));
    if (glm::dot(n, ray.direction) > 0) n = -n;  // face the ray
    hit.distance = t;
    hit.normal = n;
    return true;
}

// Separating-axis test of two convex point sets over the candidate axes.
struct Convex {
    std::array<glm::vec3, 8> points;
    int pointCount = 0;
    std::array<glm::vec3, 4> normals;  // face normals (and in-plane edge normals for a triangle)
    int normalCount = 0;
    std::array<glm::vec3, 3> edges;
    int edgeCount = 0;
};

Convex BoxConvex(const WorldShape& b) {
    Convex c;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p = b.center;
        for (int k = 0; k < 3; ++k) p += b.axes[k] * (((i >> k) & 1) ? b.half[k] : -b.half[k]);
        c.points[static_cast<std::size_t>(i)] = p;
    }
    c.pointCount = 8;
    for (int k = 0; k < 3; ++k) c.normals[static_cast<std::size_t>(k)] = c.edges[static_cast<std::size_t>(k)] = b.axes[k];
    c.normalCount = 3;
    c.edgeCount = 3;
    return c;
}

Convex TriangleConvex(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    Convex t;
    t.points[0] = a;
    t.points[1] = b;
    t.points[2] = c;
    t.pointCount = 3;
    t.edges = {b - a, c - b, a - c};
    t.edgeCount = 3;
    const glm::vec3 n = glm::cross(b - a, c - a);
    t.normals[0] = n;
    t.normalCount = 1;
    return t;
}

bool SeparatedOn(const glm::vec3& axis, const Convex& a, const Convex& b) {
    if (glm::dot(axis, axis) < 1e-12f) return false;
    float amin = std::numeric_limits<float>::max(), amax = -amin, bmin = amin, bmax = -amin;
    for (int i = 0; i < a.pointCount; ++i) {
        const float d = glm::dot(axis, a.points[static_cast<std::size_t>(i)]);
        amin = std::min(amin, d);
        amax = std::max(amax, d);
    }
    for (int i = 0; i < b.pointCount; ++i) {
        const float d = glm::dot(axis, b.points[static_cast<std::size_t>(i)]);
        bmin = std::min(bmin, d);
        bmax = std::max(bmax, d);
    }
    const float slack = 1e-5f * std::max(1.0f, std::sqrt(glm::dot(axis, axis)));
    return amax < bmin - slack || bmax < amin - slack;
}

bool ConvexOverlap(const Convex& a, const Convex& b) {
    for (int i = 0; i < a.normalCount; ++i)
        if (SeparatedOn(a.normals[static_cast<std::size_t>(i)], a, b)) return false;
    for (int i = 0; i < b.normalCount; ++i)
        if (SeparatedOn(b.normals[static_cast<std::size_t>(i)], a, b)) return false;
    for (int i = 0; i < a.edgeCount; ++i)
        for (int j = 0; j < b.edgeCount; ++j)
            if (SeparatedOn(glm::cross(a.edges[static_cast<std::size_t>(i)], b.edges[static_cast<std::size_t>(j)]), a, b)) return false;
    // Coplanar triangles: the in-plane normals of each triangle's edges.
    for (const Convex* t : {&a, &b}) {
        if (t->normalCount != 1) continue;
        for (int i = 0; i < t->edgeCount; ++i)
            if (SeparatedOn(glm::cross(t->normals[0], t->edges[static_cast<std::size_t>(i)]), a, b)) return false;
    }
    return true;
}

// Whether the axes of a box are unit and at right angles to within 1e-5 (a sheared placement
// gives a box whose axes are not).
bool NearlyOrthonormal(const WorldShape& b) {
    constexpr float kTol = 1e-5f;
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(glm::dot(b.axes[i], b.axes[i]) - 1.0f) <= kTol)) return false;
        if (!(std::abs(glm::dot(b.axes[i], b.axes[(i + 1) % 3])) <= kTol)) return false;
    }
    return true;
}

// Whether `q` lies inside box `b` at least `depth` from each pair of its faces.
bool DeepInside(const WorldShape& b, const glm::vec3& q, float depth) {
    const glm::vec3 d = q - b.center;
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(glm::dot(d, b.axes[k])) <= b.half[k] - depth)) return false;
    return true;
}

template <class F>
bool AnyTriangle(const WorldShape& m, F&& f) {
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3)
        if (f(m.triangles[i], m.triangles[i + 1], m.triangles[i + 2])) return true;
    return false;
}
}  // namespace

glm::vec3 ClosestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    // Voronoi regions of the triangle (vertices, edges, face).
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

glm::vec3 ClosestPoint(const WorldShape& s, const glm::vec3& p) {
    switch (s.kind) {
        case ShapeKind::Sphere: {
            const glm::vec3 d = p - s.center;
            const float len = glm::length(d);
            return len <= s.radius ? p : s.center + d * (s.radius / len);
        }
        case ShapeKind::Box: return BoxClosest(s, p);
        case ShapeKind::Mesh: {
            glm::vec3 best = p;
            float bestD = std::numeric_limits<float>::max();
            AnyTriangle(s, [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
                const glm::vec3 q = ClosestPointOnTriangle(p, a, b, c);
                const float d = glm::dot(q - p, q - p);
                if (d < bestD) {
                    bestD = d;
                    best = q;
                }
                return false;
            });
            return best;
        }
    }
    return p;
}

bool RayShape(const Ray& ray, const WorldShape& s, float maxDistance, ShapeHit& hit) {
    if (glm::dot(ray.direction, ray.direction) < 0.5f || !(maxDistance >= 0)) return false;
    switch (s.kind) {
        case ShapeKind::Sphere: return RaySphere(ray, s.center, s.radius, maxDistance, hit);
        case ShapeKind::Box: return RayBox(ray, s, maxDistance, hit);
        case ShapeKind::Mesh: {
            bool any = false;
            float best = maxDistance;
            AnyTriangle(s, [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
                ShapeHit h;
                if (RayTriangle(ray, a, b, c, best, h)) {
                    any = true;
                    best = h.distance;
                    hit = h;
                }
                return false;
            });
            return any;
        }
    }
    return false;
}

bool SphereOverlapsShape(const glm::vec3& center, float radius, const WorldShape& s) {
    if (s.kind == ShapeKind::Sphere) {
        const float r = radius + s.radius;
        return glm::dot(center - s.center, center - s.center) <= r * r;
    }
    const glm::vec3 q = ClosestPoint(s, center);
    return glm::dot(q - center, q - center) <= radius * radius;
}

bool BoxesOverlapBySeparatingAxes(const WorldShape& a, const WorldShape& b) { return ConvexOverlap(BoxConvex(a), BoxConvex(b)); }

// A point deep inside both boxes lies, on any axis L, within both projections with room of about
// depth * |L| on either side. The separating-axis test measures each projection from the corners
// it computes, off from the exact one by at most about 7e-7 * |L| * (|center| + half sizes) (the
// rounding of corners and dot products); the depth asked for is more than twenty times that, and
// also covers axes off orthonormal by 1e-5 and the rounding of the check itself. So on every axis
// the test looks at, the computed projections still overlap and it finds no separation. Anything
// not a number or infinite fails a comparison and leaves the answer to the test.
bool BoxesSurelyOverlap(const WorldShape& a, const WorldShape& b) {
    auto scale = [](const WorldShape& s) {
        return std::max({std::abs(s.center.x), std::abs(s.center.y), std::abs(s.center.z)}) + s.half.x + s.half.y + s.half.z;
    };
    const float halves = a.half.x + a.half.y + a.half.z + b.half.x + b.half.y + b.half.z;
    const float depth = 1e-5f * (scale(a) + scale(b)) + 2e-5f * halves + 1e-20f;
    if (!(depth < std::numeric_limits<float>::max())) return false;
    if (!NearlyOrthonormal(a) || !NearlyOrthonormal(b)) return false;
    // The centers, and the middle of where the world boxes overlap (inside both when the boxes
    // are about aligned with the world and overlap partly).
    const glm::vec3 middle = (glm::max(a.aabb.min(), b.aabb.min()) + glm::min(a.aabb.max(), b.aabb.max())) * 0.5f;
    for (const glm::vec3* q : {&a.center, &b.center, &middle})
        if (DeepInside(a, *q, depth) && DeepInside(b, *q, depth)) return true;
    return false;
}

bool Overlap(const WorldShape& a, const WorldShape& b) {
    if (!a.aabb.Intersects(b.aabb)) return false;
    if (a.kind == ShapeKind::Sphere) return SphereOverlapsShape(a.center, a.radius, b);
    if (b.kind == ShapeKind::Sphere) return SphereOverlapsShape(b.center, b.radius, a);
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxesSurelyOverlap(a, b) || BoxesOverlapBySeparatingAxes(a, b);
    if (a.kind == ShapeKind::Box || b.kind == ShapeKind::Box) {
        const WorldShape& box = a.kind == ShapeKind::Box ? a : b;
        const WorldShape& mesh = a.kind == ShapeKind::Box ? b : a;
        const Convex bc = BoxConvex(box);
        return AnyTriangle(
            mesh, [&](const glm::vec3& p, const glm::vec3& q, const glm::vec3& r) { return ConvexOverlap(bc, TriangleConvex(p, q, r)); });
    }
    return AnyTriangle(a, [&](const glm::vec3& p, const glm::vec3& q, const glm::vec3& r) {
        const Convex ta = TriangleConvex(p, q, r);
        return AnyTriangle(
            b, [&](const glm::vec3& u, const glm::vec3& v, const glm::vec3& w) { return ConvexOverlap(ta, TriangleConvex(u, v, w)); });
    });
}

}  // namespace engine::physics
