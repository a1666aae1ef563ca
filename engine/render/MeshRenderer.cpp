/*
 * Gives a renderer its private material on first request and computes its mesh's box in world
 * space; setting a shared material drops the private one.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/Transform.h"

namespace engine {

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
    sharedMaterial_ = std::move(material);
    ownsMaterial_ = false;
}

Material& MeshRenderer::material() {
    if (!ownsMaterial_) {
        sharedMaterial_ = std::make_shared<Material>(sharedMaterial_ ? *sharedMaterial_ : Material{});
        if (sharedMaterial_->name.find(" (Instance)") == std::string::npos) sharedMaterial_->name += " (Instance)";
        ownsMaterial_ = true;
    }
    return *sharedMaterial_;
}

Bounds MeshRenderer::bounds() const {
    const Transform* t = transform();
    if (!mesh_) return Bounds(t->position(), glm::vec3(0.0f));
    const Bounds local = mesh_->bounds();
    const glm::vec3 lo = local.min(), hi = local.max();
    Bounds world(t->TransformPoint(lo), glm::vec3(0.0f));
    for (int i = 1; i < 8; ++i) {
        // Each bit of i picks the high or low end of one axis: 5 is binary 101, so hi.x, lo.y,
        // hi.z. Corner 0 already started the box.
        const glm::vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        world.Encapsulate(t->TransformPoint(corner));
    }
    return world;
}

}  // namespace engine
