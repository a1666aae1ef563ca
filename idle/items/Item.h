#pragma once
// One goods object: the scene component on every copy of a product's goods template. The item
// pool hands items out and takes them back; inventories fly them around and lay them out; a
// dropped item tumbles away as a physics object, shrinks and parks itself in the pool again.
//
// A goods template's root must carry an Item. Set its stacking box (whose size is the footprint
// and whose height is the step between stacked items) and, for a multi-piece item such as units on
// a tray, the pieces that scatter separately when it is dropped.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <vector>

#include "engine/Component.h"
#include "economy/ProductDefinition.h"

namespace engine {
class Transform;
}

namespace idle::items {

class InventoryVisualizer;

class Item : public engine::Behaviour {
public:
    // Set by the template.
    Bounds _stackingBounds;
    std::vector<engine::Ref<engine::Transform>> _childObjects;

    // The product this item shows; set by the pool when it makes the item.
    ProductDefinitionBasePtr Config;
    // The inventory that holds the item, from the moment it is added until it leaves.
    engine::Ref<InventoryVisualizer> OwnerInventory;
    // From the moment the pool hands the item out until it is released.
    bool InUse = false;

    glm::vec3 Size() const { return _stackingBounds.size; }
    float Height() const { return _stackingBounds.size.y; }
    const std::vector<engine::Ref<engine::Transform>>& Children() const { return _childObjects; }

    // Throws the item (or each of its pieces) away with a random launch and spin, then fades it
    // into the pool 3 s later. A one-piece item launched with `overrideVelocity` flies with exactly
    // that velocity; pieces always get their own random launches.
    void Drop(std::optional<glm::vec3> overrideVelocity = std::nullopt);
    // Ends the item's use: physics off, out of its owner's inventory, pieces back in place, parked.
    void Release();
    // After `delay` seconds, shrinks the item (each piece) to nothing in 0.4 s, then releases it.
    void Fade(double delay);

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine FadeRoutine(engine::Ref<Item> self, double delay);
    void FadeOut();

    std::vector<glm::vec3> _initialPositions;
    std::vector<glm::quat> _initialRotations;
};

}  // namespace idle::items
