// The goods: one small model per product, with the stacking box that inventories lay it out by
// and a collider (off until the item is dropped) for its tumble.
#include "content/ContentSpecs.h"
#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "idle/items/Item.h"

namespace content {
namespace {

void BuildGoods(const GoodsSpec& spec, engine::GameObject& root) {
    const glm::vec3 s = spec.size;
    auto* item = root.AddComponent<idle::items::Item>();
    item->_stackingBounds = {glm::vec3(0.0f, s.y * 0.5f, 0.0f), s};
    auto* collider = root.AddComponent<engine::BoxCollider>();
    collider->SetCenter(item->_stackingBounds.center);
    collider->SetSize(s);
    collider->SetEnabled(false);

    engine::Transform* t = root.transform();
    switch (spec.shape) {
        case GoodsShape::Cup:
            // A tapered cup: a round body and a lid of the accent colour.
            AddBlock(t, "Body", engine::PrimitiveType::Cylinder, {0.0f, s.y * 0.4f, 0.0f}, {s.x * 0.9f, s.y * 0.8f, s.z * 0.9f}, spec.color);
            AddBlock(t, "Lid", engine::PrimitiveType::Cylinder, {0.0f, s.y * 0.9f, 0.0f}, {s.x, s.y * 0.2f, s.z}, spec.accent);
            break;
        case GoodsShape::Flat:
            AddBox(t, "Body", {0.0f, s.y * 0.4f, 0.0f}, {s.x, s.y * 0.8f, s.z}, spec.color);
            AddBox(t, "Top", {0.0f, s.y * 0.9f, 0.0f}, {s.x * 0.8f, s.y * 0.2f, s.z * 0.8f}, spec.accent);
            break;
        case GoodsShape::Box:
            AddBox(t, "Body", {0.0f, s.y * 0.5f, 0.0f}, s, spec.color);
            AddBox(t, "Band", {0.0f, s.y * 0.5f, 0.0f}, {s.x * 1.02f, s.y * 0.25f, s.z * 1.02f}, spec.accent);
            break;
    }
}

}  // namespace

void RegisterGoodsTemplates() {
    for (const GoodsSpec& spec : GoodsSpecs())
        engine::Templates::Register(engine::MakePrefab(spec.name, [spec](engine::GameObject& root) { BuildGoods(spec, root); }));
}

}  // namespace content
