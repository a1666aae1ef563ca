#pragma once
// The physics a dropped goods item needs, kept to three operations on one piece (the item's own
// object or one of its child pieces): switch its collider, give it a rigid body with a launch, and
// take the body away again. The default works on the engine's colliders and rigid bodies; tests
// install a recording stand-in to see the exact launches.
#include <glm/vec3.hpp>

#include <memory>

namespace engine {
class GameObject;
}

namespace idle::items {

class ItemPhysics {
public:
    virtual ~ItemPhysics() = default;

    // Enables or disables the piece's own collider (a piece without one is left alone).
    virtual void SetColliderEnabled(engine::GameObject& piece, bool enabled) = 0;
    // Adds a rigid body to the piece, changes its velocity at once by `velocityChange` and applies
    // `relativeTorque` (in the piece's own axes, as a force).
    virtual void Launch(engine::GameObject& piece, glm::vec3 velocityChange, glm::vec3 relativeTorque) = 0;
    // Destroys the piece's rigid body, if it has one.
    virtual void RemoveBody(engine::GameObject& piece) = 0;

    static ItemPhysics& Current();
    // Installs `physics` (null restores the default); returns the previous one.
    static std::unique_ptr<ItemPhysics> Install(std::unique_ptr<ItemPhysics> physics);
};

}  // namespace idle::items
