#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/csg/Csg.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

// Volume enclosed by a closed mesh whose triangles face outward.
float Volume(const Mesh& m) {
    double v = 0;
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const glm::dvec3 a(m.vertices[m.triangles[i]]), b(m.vertices[m.triangles[i + 1]]), c(m.vertices[m.triangles[i + 2]]);
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Area of the polygons whose normal is within a degree of `n`, optionally on the plane dot(n, p) == at.
float AreaFacing(const CsgModel& m, const glm::vec3& n, float at = NAN) {
    float sum = 0;
    for (const CsgPolygon& p : m.polygons()) {
        if (glm::dot(p.normal(), n) < 0.9998f) continue;
        if (!std::isnan(at) && std::abs(glm::dot(p.vertices()[0], n) - at) > 1e-4f) continue;
        sum += p.Area();
    }
    return sum;
}

bool IsSide(const CsgPolygon& p) {
    const float angle = std::acos(glm::clamp(glm::dot(p.normal(), glm::vec3(0, 1, 0)), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    return angle > 45 && angle < 135;
}

TEST(Csg, NotchedBlockHasTheNotchsSideFacesAndFlatTopAndBottom) {
    // A 4 x 2 x 4 block standing on the ground, and a 1 x 2 x 1 box over its +x edge.
    const CsgModel block = CsgModel::FromBox(Bounds({0, 1, 0}, {4, 2, 4}));
    const CsgModel hole = CsgModel::FromBox(Bounds({2, 1, 0}, {1, 2, 1}));
    const CsgModel notched = block.Subtract(hole);
    ASSERT_FALSE(notched.empty());

    float side = 0, top = 0, bottom = 0;
    for (const CsgPolygon& p : notched.polygons()) {
        ASSERT_GE(p.vertices().size(), 3u);
        EXPECT_NEAR(glm::length(p.normal()), 1.0f, 1e-5f);
        for (const glm::vec3& v : p.vertices()) EXPECT_NEAR(p.plane().Distance(v), 0.0f, 1e-4f);
        if (IsSide(p)) side += p.Area();
        else if (p.normal().y > 0) top += p.Area();
        else bottom += p.Area();
    }
    // The footprint loses 0.5 x 1; its outline grows from 16 to 17 (the notch's three walls
    // replace one unit of the +x face).
    EXPECT_NEAR(top, 15.5f, 1e-4f);
    EXPECT_NEAR(bottom, 15.5f, 1e-4f);
    EXPECT_NEAR(side, 17 * 2, 1e-4f);
    EXPECT_NEAR(AreaFacing(notched, {1, 0, 0}, 1.5f), 1 * 2, 1e-4f);       // the notch's back wall
    EXPECT_NEAR(AreaFacing(notched, {0, 0, -1}, -0.5f), 0.5f * 2, 1e-4f);  // its two side walls
    EXPECT_NEAR(AreaFacing(notched, {0, 0, 1}, -0.5f), 0.5f * 2, 1e-4f);
    EXPECT_NEAR(AreaFacing(notched, {1, 0, 0}, 2.0f), 3 * 2, 1e-4f);  // what is left of the +x face

    const MeshPtr mesh = notched.ToMesh();
    EXPECT_NEAR(Volume(*mesh), 31.0f, 1e-3f);
    EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
    EXPECT_NEAR(mesh->bounds().max().x, 2.0f, 1e-5f);
}

TEST(Csg, UnionIntersectionAndMeshesKeepVolumes) {
    const CsgModel a = CsgModel::FromBox(Bounds({0, 0, 0}, {2, 2, 2}));
    const CsgModel b = CsgModel::FromBox(Bounds({1, 0, 0}, {2, 2, 2}));
    EXPECT_NEAR(Volume(*a.Union(b).ToMesh()), 12.0f, 1e-3f);
    EXPECT_NEAR(Volume(*a.Intersect(b).ToMesh()), 4.0f, 1e-3f);
    EXPECT_NEAR(Volume(*a.Subtract(b).ToMesh()), 4.0f, 1e-3f);

    // Two blocks far apart: both stay whole.
    const CsgModel far = CsgModel::FromBox(Bounds({10, 0, 0}, {1, 1, 1}));
    const CsgModel both = a.Union(far);
    EXPECT_NEAR(Volume(*both.ToMesh()), 9.0f, 1e-3f);
    EXPECT_NEAR(AreaFacing(both, {0, 1, 0}), 5.0f, 1e-4f);
    // Subtracting something that does not touch changes nothing.
    EXPECT_NEAR(Volume(*a.Subtract(far).ToMesh()), 8.0f, 1e-3f);
    EXPECT_TRUE(a.Intersect(far).empty());

    // A model from a mesh placed by a matrix.
    const glm::mat4 place = glm::translate(glm::mat4(1), {0, 5, 0}) * glm::scale(glm::mat4(1), {3, 1, 2});
    const CsgModel cube = CsgModel::FromMesh(*MakeCubeMesh(), place);
    EXPECT_EQ(cube.polygons().size(), 12u);
    EXPECT_NEAR(Volume(*cube.ToMesh()), 6.0f, 1e-4f);
    EXPECT_NEAR(Volume(*MakeCubeMesh({1, 2, 3})), 6.0f, 1e-4f);
}

TEST(Csg, OneFaceMakesAWallCollider) {
    Engine engine;
    const CsgModel notched = CsgModel::FromBox(Bounds({0, 1, 0}, {4, 2, 4})).Subtract(CsgModel::FromBox(Bounds({2, 1, 0}, {1, 2, 1})));
    int walls = 0;
    for (const CsgPolygon& p : notched.polygons()) {
        if (!IsSide(p)) continue;
        GameObject* wall = GameObject::Create("wall");
        wall->AddComponent<MeshCollider>()->SetSharedMesh(CsgModel::FromPolygons({p}).ToMesh());
        ++walls;
    }
    EXPECT_GE(walls, 7);
    // A ray into the notch stops at its back wall; one over the block passes the walls.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({5, 1, 0}, {-1, 0, 0}), hit));
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit));
}

}  // namespace
