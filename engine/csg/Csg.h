#pragma once
// Solid geometry on closed polygon models: union, subtraction and intersection, each returning a
// new model, by binary space partitioning. A model is a list of convex polygons whose vertices run
// so that cross(v1 - v0, v2 - v0) points out of the solid; operations may split faces into several
// coplanar pieces. Coordinates are whatever space the inputs share (world space for obstacles).
#include <vector>

#include <glm/glm.hpp>

#include "engine/Bounds.h"
#include "engine/Mesh.h"

namespace engine {

struct CsgPlane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float w = 0;  // dot(normal, p) == w on the plane

    static CsgPlane FromPoints(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    float Distance(const glm::vec3& p) const { return glm::dot(normal, p) - w; }
    void Flip() {
        normal = -normal;
        w = -w;
    }
};

class CsgPolygon {
public:
    // Convex, at least three vertices; the plane comes from the first three.
    explicit CsgPolygon(std::vector<glm::vec3> vertices);
    CsgPolygon(std::vector<glm::vec3> vertices, const CsgPlane& plane);

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const CsgPlane& plane() const { return plane_; }
    glm::vec3 normal() const { return plane_.normal; }
    float Area() const;
    void Flip();

private:
    std::vector<glm::vec3> vertices_;
    CsgPlane plane_;
};

class CsgModel {
public:
    CsgModel() = default;
    explicit CsgModel(std::vector<CsgPolygon> polygons) : polygons_(std::move(polygons)) {}

    static CsgModel FromPolygons(std::vector<CsgPolygon> polygons) { return CsgModel(std::move(polygons)); }
    static CsgModel FromBox(const Bounds& box);
    // Every triangle of the mesh, moved by `toSpace` (for instance an object's local-to-world).
    static CsgModel FromMesh(const Mesh& mesh, const glm::mat4& toSpace = glm::mat4(1.0f));

    CsgModel Union(const CsgModel& other) const;
    CsgModel Subtract(const CsgModel& other) const;
    CsgModel Intersect(const CsgModel& other) const;

    const std::vector<CsgPolygon>& polygons() const { return polygons_; }
    bool empty() const { return polygons_.empty(); }
    // Triangles fanned from each polygon, flat-shaded with the polygon's normal.
    MeshPtr ToMesh() const;

private:
    std::vector<CsgPolygon> polygons_;
};

}  // namespace engine
