/*
 * Builds ten-sided versions of the sphere, capsule and cylinder once, on the first call of
 * DrawnMesh, and swaps them in for the engine's own meshes. Each shape is a profile turned around
 * the y axis by Revolve, with round profiles coming from Arc.
 */
#include "desktop/LowDetail.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/render/Primitives.h"

namespace desktop {
namespace {

constexpr int kSides = 10;
constexpr float kPi = 3.14159265358979f;

// A surface of revolution around y of a profile of (radius, height) points, top to bottom, with
// the ends closed where the profile does not reach the axis.
template <class NormalOf>
engine::MeshPtr Revolve(const char* name, const std::vector<glm::vec2>& profile, NormalOf normalOf) {
    // Vertices lie ring after ring, kSides to a ring, with any cap centres after them. The profile
    // needs at least one point.
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = name;
    for (const glm::vec2& p : profile)
        for (int j = 0; j < kSides; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j) / kSides;
            mesh->vertices.emplace_back(p.x * std::cos(a), p.y, p.x * std::sin(a));
        }
    // The side index wraps, so the last side joins the first: at(2, 10) is at(2, 0), vertex 20.
    const auto at = [](std::size_t ring, int j) {
        return static_cast<std::uint32_t>(ring * kSides + static_cast<std::size_t>(j % kSides));
    };
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
        for (int j = 0; j < kSides; ++j)
            mesh->triangles.insert(mesh->triangles.end(),
                                   {at(r, j), at(r, j + 1), at(r + 1, j + 1), at(r, j), at(r + 1, j + 1), at(r + 1, j)});
    for (std::size_t ring : {std::size_t{0}, profile.size() - 1}) {
        // A ring on the axis is already a closed tip; the tolerance also takes in the rounding
        // left by sin(pi).
        if (profile[ring].x < 1e-4f) continue;
        const auto centre = static_cast<std::uint32_t>(mesh->vertices.size());
        mesh->vertices.emplace_back(0.0f, profile[ring].y, 0.0f);
        for (int j = 0; j < kSides; ++j) mesh->triangles.insert(mesh->triangles.end(), {centre, at(ring, j), at(ring, j + 1)});
    }
    // Normals are made last, so that cap centres get one too and the two arrays stay the same
    // length.
    for (const glm::vec3& v : mesh->vertices) mesh->normals.push_back(normalOf(v));
    return mesh;
}

// The angle is measured from the +y axis, so 0 is the top and pi the bottom. Both ends are
// included: 6 steps give 7 points.
std::vector<glm::vec2> Arc(float r, float cy, float from, float to, int steps) {
    std::vector<glm::vec2> out;
    for (int i = 0; i <= steps; ++i) {
        const float phi = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        out.emplace_back(r * std::sin(phi), cy + r * std::cos(phi));
    }
    return out;
}

// Holding the source meshes keeps their addresses from being reused, which the pointer comparisons
// in DrawnMesh depend on.
struct StandIns {
    engine::MeshPtr sphere, capsule, cylinder;
    engine::MeshPtr sphereSource = engine::PrimitiveMesh(engine::PrimitiveType::Sphere);
    engine::MeshPtr capsuleSource = engine::PrimitiveMesh(engine::PrimitiveType::Capsule);
    engine::MeshPtr cylinderSource = engine::PrimitiveMesh(engine::PrimitiveType::Cylinder);
    StandIns() {
        sphere = Revolve("Sphere (low)", Arc(0.5f, 0.0f, 0.0f, kPi, 6), [](const glm::vec3& v) { return glm::normalize(v); });
        // Two half arcs of 4 points each make 8 rings; the band between the arcs, from y 0.5 to
        // -0.5, is the straight side.
        std::vector<glm::vec2> capsuleProfile = Arc(0.5f, 0.5f, 0.0f, 0.5f * kPi, 3);
        const std::vector<glm::vec2> bottom = Arc(0.5f, -0.5f, 0.5f * kPi, kPi, 3);
        capsuleProfile.insert(capsuleProfile.end(), bottom.begin(), bottom.end());
        capsule = Revolve("Capsule (low)", capsuleProfile,
                          [](const glm::vec3& v) { return glm::normalize(v - glm::vec3(0.0f, std::clamp(v.y, -0.5f, 0.5f), 0.0f)); });
        cylinder = Revolve("Cylinder (low)", {{0.5f, 1.0f}, {0.5f, -1.0f}}, [](const glm::vec3& v) {
            const glm::vec3 side(v.x, 0.0f, v.z);
            // Rim vertices are shared by side and cap and point sideways; just the cap centres,
            // which lie on the axis, point up or down.
            return glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(0.0f, v.y > 0 ? 1.0f : -1.0f, 0.0f);
        });
    }
};

}  // namespace

const engine::MeshPtr& DrawnMesh(const engine::MeshPtr& mesh) {
    // Matching is by pointer, so a copy of a primitive's mesh is drawn as it is. For such a mesh
    // the result refers to the caller's own pointer and lives no longer than that.
    static const StandIns standIns;
    if (mesh == standIns.sphereSource) return standIns.sphere;
    if (mesh == standIns.capsuleSource) return standIns.capsule;
    if (mesh == standIns.cylinderSource) return standIns.cylinder;
    return mesh;
}

}  // namespace desktop
