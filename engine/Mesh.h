#pragma once
// A triangle mesh in its own (local) space: what renderers draw, mesh colliders test against and
// the solid-geometry kit produces. Meshes are shared, read-only once built (hold them through
// MeshPtr).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Bounds.h"

namespace engine {

struct Mesh {
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;        // one per vertex, or empty
    std::vector<std::uint32_t> triangles;  // three indices per triangle; cross(b - a, c - a) points outward

    std::size_t TriangleCount() const { return triangles.size() / 3; }
    // The box around every vertex (the zero box for an empty mesh).
    Bounds bounds() const;
    // Flat normals: each vertex takes the normal of the last triangle that uses it. Meshes with
    // hard edges should not share vertices between faces.
    void RecalculateNormals();
};

using MeshPtr = std::shared_ptr<const Mesh>;

// A cube of the given size centred on the origin, four vertices per face so faces stay flat.
MeshPtr MakeCubeMesh(const glm::vec3& size = glm::vec3(1.0f));

}  // namespace engine
