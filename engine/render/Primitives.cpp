/*
 * Generates the vertices, normals and triangles of the built-in shapes and puts them on scene
 * objects. Spheres, capsules and cylinder walls are profiles swept around the y axis, cylinder
 * ends are discs, and planes and quads come from four corners; the helpers append to a mesh, so
 * one shape can combine several. PrimitiveMesh builds a shape on its first request and hands out
 * the same mesh afterwards, which CreatePrimitive gives to a new object. Triangles made here are
 * wound so that the cross product of their edges points the same way as their normals.
 */
#include "engine/render/Primitives.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSegments = 24;

using NormalAt = std::function<glm::vec3(const glm::vec3&)>;

// A surface of revolution about y through the profile points (radius, height), top first.
void AddRevolution(Mesh& mesh, const std::vector<glm::vec2>& profile, const NormalAt& normalAt) {
    // Indices count from the vertices already present, so the surface can join a mesh that holds
    // other parts.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const glm::vec2& p : profile) {
        for (int j = 0; j < kSegments; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j) / kSegments;
            const glm::vec3 v(p.x * std::cos(a), p.y, p.x * std::sin(a));
            mesh.vertices.push_back(v);
            mesh.normals.push_back(normalAt(v));
        }
    }
    auto at = [&](std::size_t ring, int j) {
        // The modulo closes the ring without a second set of seam vertices: ring 2 with j = 24
        // gives base + 48, the same vertex as j = 0.
        return base + static_cast<std::uint32_t>(ring * kSegments + static_cast<std::size_t>(j % kSegments));
    };
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 n = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        // A small threshold rather than zero, because the sine of the float kPi is not exactly 0
        // and the sphere's last ring keeps a tiny radius.
        if (glm::dot(n, n) < 1e-12f) return;  // at a pole one of the two triangles collapses
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int j = 0; j < kSegments; ++j) {
            // Stepping along the ring and then down faces outwards only while the profile
            // descends; a rising profile would turn the surface inside out.
            const std::uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            add(a, b, c);
            add(a, c, d);
        }
    }
}

// A flat disc at height y facing up or down.
void AddCap(Mesh& mesh, float radius, float y, bool up) {
    // The disc has rim vertices of its own even where a wall ends at the same place: its normals
    // point along y and the wall's sideways, which keeps the edge sharp.
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    mesh.vertices.emplace_back(0, y, 0);
    mesh.normals.push_back(n);
    for (int j = 0; j < kSegments; ++j) {
        const float a = 2.0f * kPi * static_cast<float>(j) / kSegments;
        mesh.vertices.emplace_back(radius * std::cos(a), y, radius * std::sin(a));
        mesh.normals.push_back(n);
    }
    for (int j = 0; j < kSegments; ++j) {
        const std::uint32_t p = centre + 1 + static_cast<std::uint32_t>(j);
        const std::uint32_t q = centre + 1 + static_cast<std::uint32_t>((j + 1) % kSegments);
        // Rim angles run from +x towards +z, so centre, next, current faces up and the swapped
        // order faces down.
        if (up) mesh.triangles.insert(mesh.triangles.end(), {centre, q, p});
        else mesh.triangles.insert(mesh.triangles.end(), {centre, p, q});
    }
}

// Profile of a half sphere of radius r around height cy, from its pole towards the equator.
void HalfSphereProfile(std::vector<glm::vec2>& out, float r, float cy, bool top, int rings) {
    for (int i = 0; i <= rings; ++i) {
        // A quarter turn in rings + 1 points: i = 0 is the pole at radius 0, i = rings the equator
        // at radius r and height cy.
        const float phi = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
        const glm::vec2 p(r * std::sin(phi), r * std::cos(phi));
        out.emplace_back(p.x, top ? cy + p.y : cy - p.y);
    }
}

// Corners must follow the outline, since the two triangles share the diagonal from the first to
// the third, and their order must agree with the normal, which is stored as given.
void AddQuad(Mesh& mesh, const std::array<glm::vec3, 4>& corners, const glm::vec3& normal) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const glm::vec3& c : corners) {
        mesh.vertices.push_back(c);
        mesh.normals.push_back(normal);
    }
    mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshPtr Build(PrimitiveType type) {
    if (type == PrimitiveType::Cube) return MakeCubeMesh();
    auto mesh = std::make_shared<Mesh>();
    switch (type) {
        case PrimitiveType::Sphere: {
            mesh->name = "Sphere";
            std::vector<glm::vec2> profile;
            for (int i = 0; i <= 16; ++i) {
                const float phi = kPi * static_cast<float>(i) / 16.0f;
                profile.emplace_back(0.5f * std::sin(phi), 0.5f * std::cos(phi));
            }
            AddRevolution(*mesh, profile, [](const glm::vec3& v) { return glm::normalize(v); });
            break;
        }
        case PrimitiveType::Capsule: {
            mesh->name = "Capsule";
            std::vector<glm::vec2> profile;
            HalfSphereProfile(profile, 0.5f, 0.5f, true, 8);
            std::vector<glm::vec2> bottom;
            HalfSphereProfile(bottom, 0.5f, -0.5f, false, 8);
            // Reversed so that the profile keeps descending: the top half ends at (0.5, 0.5), the
            // bottom one starts at (0.5, -0.5), and the step between them forms the straight wall.
            profile.insert(profile.end(), bottom.rbegin(), bottom.rend());
            // Normals point away from the nearest point on the axis between heights -0.5 and 0.5,
            // so they are horizontal on the wall and radial on the round ends.
            AddRevolution(*mesh, profile,
                          [](const glm::vec3& v) { return glm::normalize(v - glm::vec3(0, std::fmax(-0.5f, std::fmin(0.5f, v.y)), 0)); });
            break;
        }
        case PrimitiveType::Cylinder:
            mesh->name = "Cylinder";
            AddRevolution(*mesh, {{0.5f, 1.0f}, {0.5f, -1.0f}}, [](const glm::vec3& v) { return glm::normalize(glm::vec3(v.x, 0, v.z)); });
            AddCap(*mesh, 0.5f, 1.0f, true);
            AddCap(*mesh, 0.5f, -1.0f, false);
            break;
        case PrimitiveType::Plane:
            mesh->name = "Plane";
            AddQuad(*mesh, {glm::vec3(-5, 0, -5), glm::vec3(-5, 0, 5), glm::vec3(5, 0, 5), glm::vec3(5, 0, -5)}, {0, 1, 0});
            break;
        case PrimitiveType::Quad:
            mesh->name = "Quad";
            AddQuad(*mesh, {glm::vec3(-0.5f, -0.5f, 0), glm::vec3(-0.5f, 0.5f, 0), glm::vec3(0.5f, 0.5f, 0), glm::vec3(0.5f, -0.5f, 0)},
                    {0, 0, -1});
            break;
        case PrimitiveType::Cube: break;
    }
    return mesh;
}

}  // namespace

MeshPtr PrimitiveMesh(PrimitiveType type) {
    // Indexed by the enum's value, so a new shape needs a slot here too.
    static std::array<MeshPtr, 6> cache;
    MeshPtr& slot = cache[static_cast<std::size_t>(type)];
    if (!slot) slot = Build(type);
    return slot;
}

GameObject* CreatePrimitive(PrimitiveType type, Transform* parent, std::string name) {
    MeshPtr mesh = PrimitiveMesh(type);
    GameObject* go = GameObject::Create(name.empty() ? mesh->name : std::move(name), parent);
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetMesh(std::move(mesh));
    renderer->SetSharedMaterial(MakeMaterial("Default", Colors::White));
    return go;
}

}  // namespace engine
