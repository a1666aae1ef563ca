/*
 * Combines solids by turning each polygon list into a tree of splitting planes and clipping the
 * trees against each other. Split sorts or cuts one polygon at one plane; Node uses it both to
 * build a tree and to discard what lies inside another. The three operations are sequences of clip
 * and invert steps on temporary trees, so the input models stay unchanged. The order of those
 * steps matters, because each clip works on what the previous one left.
 */
#include "engine/csg/Csg.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace engine {
namespace {
// Points this close to a plane count as on it.
constexpr float kPlaneEpsilon = 1e-5f;

// The values are bit flags: front and back combine to 1 | 2 = 3, spanning, while on-plane adds
// nothing.
enum Side { kOn = 0, kFront = 1, kBack = 2, kSpanning = 3 };

// Sorts a polygon against a plane: coplanar ones go to the list matching their facing, the
// others to the front or back, split in two when they cross it.
void Split(const CsgPlane& plane, const CsgPolygon& poly, std::vector<CsgPolygon>& coplanarFront, std::vector<CsgPolygon>& coplanarBack,
           std::vector<CsgPolygon>& front, std::vector<CsgPolygon>& back) {
    const auto& v = poly.vertices();
    int whole = kOn;
    std::vector<int> sides(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float d = plane.Distance(v[i]);
        const int s = d < -kPlaneEpsilon ? kBack : (d > kPlaneEpsilon ? kFront : kOn);
        // Collects the sides of all vertices, so a polygon that only touches the plane still
        // counts as wholly front or back.
        whole |= s;
        sides[i] = s;
    }
    switch (whole) {
        case kOn: (glm::dot(plane.normal, poly.normal()) > 0 ? coplanarFront : coplanarBack).push_back(poly); return;
        case kFront: front.push_back(poly); return;
        case kBack: back.push_back(poly); return;
        default: break;
    }
    std::vector<glm::vec3> f, b;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t j = (i + 1) % v.size();
        const int si = sides[i], sj = sides[j];
        // A vertex on the plane passes both this test and the next, so both pieces share it.
        if (si != kBack) f.push_back(v[i]);
        if (si != kFront) b.push_back(v[i]);
        // Only an edge with one end in front and the other behind is cut. An end on the plane is
        // already in both lists.
        if ((si | sj) == kSpanning) {
            // Solves for the point where the edge meets the plane. Ends at distances 3 and -1 give
            // t = -3 / -4 = 0.75. The ends lie on opposite sides beyond the epsilon, so the
            // divisor is not zero.
            const float t = (plane.w - glm::dot(plane.normal, v[i])) / glm::dot(plane.normal, v[j] - v[i]);
            const glm::vec3 cut = v[i] + (v[j] - v[i]) * t;
            f.push_back(cut);
            b.push_back(cut);
        }
    }
    // Pieces inherit the source plane instead of deriving it from their vertices, since thin
    // slivers would give an unreliable normal.
    if (f.size() >= 3) front.emplace_back(std::move(f), poly.plane());
    if (b.size() >= 3) back.emplace_back(std::move(b), poly.plane());
}

// A node of the partition: polygons on its plane, solid behind, space in front.
class Node {
public:
    explicit Node(std::vector<CsgPolygon> polygons) { Build(std::move(polygons)); }

    // Swaps solid and empty space. Polygons, plane and children must all turn together, or the
    // front child would no longer lie on the side the plane faces.
    void Invert() {
        for (CsgPolygon& p : polygons_) p.Flip();
        if (plane_) plane_->Flip();
        if (front_) front_->Invert();
        if (back_) back_->Invert();
        std::swap(front_, back_);
    }

    // Removes the parts of `polygons` inside this solid.
    std::vector<CsgPolygon> Clip(std::vector<CsgPolygon> polygons) const {
        // A node without a plane has nothing to clip against and removes nothing.
        if (!plane_) return polygons;
        std::vector<CsgPolygon> f, b;
        // Coplanar polygons go with the front when they face the same way as the plane and with
        // the back when they face against it. Union relies on this to drop duplicate faces.
        for (const CsgPolygon& p : polygons) Split(*plane_, p, f, b, f, b);
        if (front_) f = front_->Clip(std::move(f));
        if (back_) b = back_->Clip(std::move(b));
        else b.clear();
        f.insert(f.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
        return f;
    }

    // Removes the parts of this tree's polygons inside `other`.
    void ClipTo(const Node& other) {
        // Only the polygons change. The planes stay, so this tree still describes its full solid
        // when it clips another.
        polygons_ = other.Clip(std::move(polygons_));
        if (front_) front_->ClipTo(other);
        if (back_) back_->ClipTo(other);
    }

    void Collect(std::vector<CsgPolygon>& out) const {
        out.insert(out.end(), polygons_.begin(), polygons_.end());
        if (front_) front_->Collect(out);
        if (back_) back_->Collect(out);
    }
    std::vector<CsgPolygon> All() const {
        std::vector<CsgPolygon> out;
        Collect(out);
        return out;
    }

    // Also adds polygons to a tree that already has planes; existing planes are kept and new nodes
    // grow below them. Depth can reach the number of polygons: the six faces of a box form a
    // single chain of back children, because each face has the others behind it or touching its
    // plane.
    void Build(std::vector<CsgPolygon> polygons) {
        if (polygons.empty()) return;
        if (!plane_) plane_ = polygons.front().plane();
        std::vector<CsgPolygon> f, b;
        // Both coplanar lists are this node's own, since facing does not matter when storing.
        for (const CsgPolygon& p : polygons) Split(*plane_, p, polygons_, polygons_, f, b);
        if (!f.empty()) {
            if (front_) front_->Build(std::move(f));
            else front_ = std::make_unique<Node>(std::move(f));
        }
        if (!b.empty()) {
            if (back_) back_->Build(std::move(b));
            else back_ = std::make_unique<Node>(std::move(b));
        }
    }

private:
    std::optional<CsgPlane> plane_;
    std::unique_ptr<Node> front_, back_;
    std::vector<CsgPolygon> polygons_;
};
}  // namespace

CsgPlane CsgPlane::FromPoints(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    CsgPlane p;
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // Points on one line have no normal, so up is used instead of dividing by zero.
    p.normal = len > 0 ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    p.w = glm::dot(p.normal, a);
    return p;
}

CsgPolygon::CsgPolygon(std::vector<glm::vec3> vertices) : vertices_(std::move(vertices)) {
    // With fewer than three vertices the plane keeps its default.
    if (vertices_.size() >= 3) plane_ = CsgPlane::FromPoints(vertices_[0], vertices_[1], vertices_[2]);
}

// Stores the plane as given, without checking that the vertices lie on it.
CsgPolygon::CsgPolygon(std::vector<glm::vec3> vertices, const CsgPlane& plane) : vertices_(std::move(vertices)), plane_(plane) {}

float CsgPolygon::Area() const {
    glm::vec3 sum(0.0f);
    // Each cross product is twice a triangle's area along the normal. A 2 by 1 rectangle sums to
    // 4, and half of that is its area, 2.
    for (std::size_t i = 1; i + 1 < vertices_.size(); ++i) sum += glm::cross(vertices_[i] - vertices_[0], vertices_[i + 1] - vertices_[0]);
    return 0.5f * std::abs(glm::dot(sum, plane_.normal));
}

void CsgPolygon::Flip() {
    // Vertex order and plane are reversed together to keep the normal matching the winding.
    std::reverse(vertices_.begin(), vertices_.end());
    plane_.Flip();
}

CsgModel CsgModel::FromBox(const Bounds& box) {
    const glm::vec3 c = box.center, h = box.extents();
    struct Face {
        glm::vec3 n, u, v;
    };  // u x v == n
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    std::vector<CsgPolygon> polys;
    for (const Face& f : faces) {
        std::vector<glm::vec3> v;
        // Walks the corners so that the winding agrees with n. For +x they are (1,-1,-1),
        // (1,1,-1), (1,1,1), (1,-1,1), scaled by the extents.
        for (const glm::vec3& corner : {f.n - f.u - f.v, f.n + f.u - f.v, f.n + f.u + f.v, f.n - f.u + f.v}) v.push_back(c + corner * h);
        // Set from the known normal, so a box with no thickness still gets valid planes.
        CsgPlane plane;
        plane.normal = f.n;
        plane.w = glm::dot(f.n, v[0]);
        polys.emplace_back(std::move(v), plane);
    }
    return CsgModel(std::move(polys));
}

CsgModel CsgModel::FromMesh(const Mesh& mesh, const glm::mat4& toSpace) {
    std::vector<CsgPolygon> polys;
    const auto& v = mesh.vertices;
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const std::uint32_t a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
        // Triangles with an index outside the vertex list are skipped.
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        // Vertex order is kept, so the winding of the mesh decides which side is outside.
        std::vector<glm::vec3> tri = {glm::vec3(toSpace * glm::vec4(v[a], 1)), glm::vec3(toSpace * glm::vec4(v[b], 1)),
                                      glm::vec3(toSpace * glm::vec4(v[c], 1))};
        if (glm::length(glm::cross(tri[1] - tri[0], tri[2] - tri[0])) <= 1e-12f) continue;  // no area, no plane
        polys.emplace_back(std::move(tri));
    }
    return CsgModel(std::move(polys));
}

CsgModel CsgModel::Union(const CsgModel& other) const {
    Node a(polygons_), b(other.polygons_);
    a.ClipTo(b);
    b.ClipTo(a);
    // The two clips above leave faces that both solids share, facing the same way, in both trees.
    // Inverted, the copies in b face against a's planes and are clipped away, so one copy remains.
    b.Invert();
    b.ClipTo(a);
    b.Invert();
    a.Build(b.All());
    return CsgModel(a.All());
}

CsgModel CsgModel::Subtract(const CsgModel& other) const {
    Node a(polygons_), b(other.polygons_);
    // Uses A - B = not(not A or B): a is inverted, joined with b, and inverted back at the end.
    // This also turns b's remaining faces so that they line the cavity.
    a.Invert();
    a.ClipTo(b);
    b.ClipTo(a);
    b.Invert();
    b.ClipTo(a);
    b.Invert();
    a.Build(b.All());
    a.Invert();
    return CsgModel(a.All());
}

CsgModel CsgModel::Intersect(const CsgModel& other) const {
    Node a(polygons_), b(other.polygons_);
    // Uses A and B = not(not A or not B), with the final Invert restoring the outward facing.
    a.Invert();
    b.ClipTo(a);
    b.Invert();
    a.ClipTo(b);
    b.ClipTo(a);
    a.Build(b.All());
    a.Invert();
    return CsgModel(a.All());
}

MeshPtr CsgModel::ToMesh() const {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "CSG";
    for (const CsgPolygon& p : polygons_) {
        const auto& v = p.vertices();
        if (v.size() < 3) continue;
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        // Vertices are not shared between polygons, because each needs its own face normal.
        for (const glm::vec3& q : v) {
            mesh->vertices.push_back(q);
            mesh->normals.push_back(p.normal());
        }
        // A quad starting at base 8 gives 8, 9, 10 and 8, 10, 11, which keeps the polygon's
        // winding.
        for (std::uint32_t i = 1; i + 1 < v.size(); ++i) {
            mesh->triangles.push_back(base);
            mesh->triangles.push_back(base + i);
            mesh->triangles.push_back(base + i + 1);
        }
    }
    return mesh;
}

}  // namespace engine
