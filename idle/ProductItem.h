#pragma once
// A generated product model (GenerateItem): the scene component that ties a goods object to its
// definition and caches its size.
#include "engine/Component.h"
#include "engine/Event.h"
#include "economy/ProductDefinition.h"

namespace idle {

class ProductItem : public engine::Behaviour {
public:
    engine::Event<ProductItem*> Destroyed;  // raised when the item is destroyed
    ProductDefinitionBasePtr definition;
    engine::Ref<engine::GameObject> reservedFor;
    bool isStacked = false;

    // The definition's custom bounds when it uses them, otherwise the local box around the item's
    // visible parts; computed on first read and cached.
    const Bounds& bounds();
    // Saves the current bounds and replaces them; ResetBounds restores the saved ones.
    void OverrideBounds(const Bounds& newBounds);
    void ResetBounds();

    void OnDestroy() override { Destroyed(this); }

private:
    Bounds _bounds;
    Bounds _savedBounds;
    bool _boundsComputed = false;
};

// Instantiates the definition's goods template under `_parent` and adds a ProductItem for it (the
// definition must be held by a ProductDefinitionPtr).
ProductItem* GenerateItem(ProductDefinitionBase& definition, engine::Transform* _parent);

}  // namespace idle
