/*
 * Computes a mesh's bounding box and flat normals, and builds a box mesh ready to share. The cube
 * fills in its own normals, so it needs no call to RecalculateNormals.
 */
#include "engine/Mesh.h"

namespace engine {

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    glm::vec3 lo = vertices.front(), hi = vertices.front();
    for (const glm::vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const glm::vec3& a = vertices[triangles[t]];
        const glm::vec3& b = vertices[triangles[t + 1]];
        const glm::vec3& c = vertices[triangles[t + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // A triangle without area has no direction. Skipping it avoids a division by zero and
        // leaves its vertices with an earlier triangle's normal, or zero.
        if (len <= 0) continue;
        for (int k = 0; k < 3; ++k) normals[triangles[t + static_cast<std::size_t>(k)]] = n / len;
    }
}

MeshPtr MakeCubeMesh(const glm::vec3& size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, and two axes spanning it so that (u x v) == normal.
    struct Face {
        glm::vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        // The corners run round the face in units of half the size: the +x face gives (1,-1,-1),
        // (1,1,-1), (1,1,1), (1,-1,1).
        const glm::vec3 corners[4] = {f.n - f.u - f.v, f.n + f.u - f.v, f.n + f.u + f.v, f.n - f.u + f.v};
        for (const glm::vec3& c : corners) {
            mesh->vertices.push_back(c * h);
            mesh->normals.push_back(f.n);
        }
        // Triangles 0-1-2 and 0-2-3 split the face. Both cross products point along u x v, the
        // normal, which keeps the winding outward.
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->triangles.push_back(base + i);
    }
    return mesh;
}

}  // namespace engine
