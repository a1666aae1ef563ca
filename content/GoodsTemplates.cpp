// The goods: one small model per product, with the stacking box that inventories lay it out by
// and a collider (off until the item is dropped) for its tumble.
#include "content/ContentLooks.h"
#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "idle/items/Item.h"

namespace content {
namespace {

void BuildGoods(const GoodsLook& look, engine::GameObject& root) {
    const glm::vec3 s = look.size;
    auto* item = root.AddComponent<idle::items::Item>();
    item->_stackingBounds = {glm::vec3(0.0f, s.y * 0.5f, 0.0f), s};
    auto* collider = root.AddComponent<engine::BoxCollider>();
    collider->SetCenter(item->_stackingBounds.center);
    collider->SetSize(s);
    collider->SetEnabled(false);

    engine::Transform* t = root.transform();
    switch (look.shape) {
        case GoodsShape::Cup:
            // A tapered cup: a round body and a lid of the accent colour.
            AddBlock(t, "Body", engine::PrimitiveType::Cylinder, {0.0f, s.y * 0.4f, 0.0f}, {s.x * 0.9f, s.y * 0.8f, s.z * 0.9f},
                     look.color);
            AddBlock(t, "Lid", engine::PrimitiveType::Cylinder, {0.0f, s.y * 0.9f, 0.0f}, {s.x, s.y * 0.2f, s.z}, look.accent);
            break;
        case GoodsShape::Flat:
            AddBox(t, "Body", {0.0f, s.y * 0.4f, 0.0f}, {s.x, s.y * 0.8f, s.z}, look.color);
            AddBox(t, "Top", {0.0f, s.y * 0.9f, 0.0f}, {s.x * 0.8f, s.y * 0.2f, s.z * 0.8f}, look.accent);
            break;
        case GoodsShape::Box:
            AddBox(t, "Body", {0.0f, s.y * 0.5f, 0.0f}, s, look.color);
            AddBox(t, "Band", {0.0f, s.y * 0.5f, 0.0f}, {s.x * 1.02f, s.y * 0.25f, s.z * 1.02f}, look.accent);
            break;
    }
}

}  // namespace

void RegisterGoodsTemplates() {
    for (const GoodsLook& look : GoodsLooks())
        engine::Templates::Register(engine::MakePrefab(look.name, [look](engine::GameObject& root) { BuildGoods(look, root); }));
}

}  // namespace content
