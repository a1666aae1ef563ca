/*
 * Creates product models and measures them. An item's size is read from its definition or gathered
 * from the meshes below it, then cached, so the definition must be set before the first read. An
 * override replaces the cached value and keeps one earlier value to go back to.
 */
#include "idle/ProductItem.h"

#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace idle {

namespace {

// The box around every mesh under `root` (itself included), in the local space of `root`; the
// zero box at its origin when nothing under it is drawn.
Bounds LocalBoundsOfVisibleParts(const engine::Transform& root) {
    const glm::mat4 toRoot = root.worldToLocalMatrix();
    // Marks whether lo and hi hold a real point yet. Starting from zero would pull the box to the
    // origin: a mesh from x 2 to 4 would measure 0 to 4.
    bool any = false;
    glm::vec3 lo(0.0f), hi(0.0f);
    for (engine::MeshRenderer* renderer : root.gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
        const engine::MeshPtr& mesh = renderer->mesh();
        if (!mesh || mesh->vertices.empty()) continue;
        const engine::Bounds box = mesh->bounds();
        const glm::mat4 m = toRoot * renderer->transform()->localToWorldMatrix();
        // All eight corners are transformed, because after a rotation the old minimum and maximum
        // need not be the extremes. Each bit picks one axis: corner 5 (binary 101) is max x, min
        // y, max z.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 p(corner & 1 ? box.max().x : box.min().x, corner & 2 ? box.max().y : box.min().y,
                              corner & 4 ? box.max().z : box.min().z);
            const glm::vec3 q = glm::vec3(m * glm::vec4(p, 1.0f));
            if (!any) {
                lo = hi = q;
                any = true;
            } else {
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
        }
    }
    return Bounds{(lo + hi) * 0.5f, hi - lo};
}

}  // namespace

ProductItem* GenerateItem(ProductDefinitionBase& definition, engine::Transform* _parent) {
    engine::GameObject* go = engine::Instantiate(definition.ItemTemplate(), _parent);
    auto* item = go->AddComponent<ProductItem>();
    item->definition = definition.shared_from_this();
    return item;
}

const Bounds& ProductItem::bounds() {
    if (!_boundsComputed) {
        _boundsComputed = true;
        _bounds = definition && definition->useCustomBounds ? definition->customBounds : LocalBoundsOfVisibleParts(*transform());
    }
    return _bounds;
}

void ProductItem::OverrideBounds(const Bounds& newBounds) {
    // Reading through bounds() computes the size if nobody has yet and sets the flag, so the next
    // read does not overwrite the override.
    _savedBounds = bounds();
    _bounds = newBounds;
}

void ProductItem::ResetBounds() { _bounds = _savedBounds; }

}  // namespace idle
