/*
 * Loads a product's model template once and makes items from it that share ownership of their
 * definition.
 */
#include "idle/ProductDefinition.h"

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "idle/ProductItem.h"

namespace idle {

const engine::PrefabPtr& ProductDefinitionBase::ItemTemplate() {
    // Loaded on first use and kept, so later items reuse the same template.
    if (!productItemTemplate) productItemTemplate = engine::Templates::Load(productItemTemplateName);
    return productItemTemplate;
}

ProductItem* ProductDefinitionBase::Generate(engine::Transform* _parent) {
    engine::GameObject* go = engine::Instantiate(ItemTemplate(), _parent);
    auto* item = go->AddComponent<ProductItem>();
    // shared_from_this needs the definition to be owned by a shared_ptr already; otherwise it
    // throws.
    item->definition = shared_from_this();
    return item;
}

const Bounds& ProductItem::bounds() {
    if (!_boundsComputed) {
        _boundsComputed = true;
        if (definition && definition->useCustomBounds) {
            _bounds = definition->customBounds;
        } else {
            _bounds = Bounds{};
        }
    }
    return _bounds;
}

void ProductItem::OverrideBounds(const Bounds& newBounds) {
    _savedBounds = bounds();
    _bounds = newBounds;
}

void ProductItem::ResetBounds() { _bounds = _savedBounds; }

}  // namespace idle
