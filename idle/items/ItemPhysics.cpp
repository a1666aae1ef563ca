#include "idle/items/ItemPhysics.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace idle::items {
namespace {

// Colliders and rigid bodies of the engine's physics world.
class EnginePhysics final : public ItemPhysics {
public:
    void SetColliderEnabled(engine::GameObject& piece, bool enabled) override {
        if (engine::Collider* collider = piece.GetComponent<engine::Collider>()) collider->SetEnabled(enabled);
    }
    void Launch(engine::GameObject& piece, glm::vec3 velocityChange, glm::vec3 relativeTorque) override {
        auto* body = piece.AddComponent<engine::Rigidbody>();
        body->AddForce(velocityChange, engine::ForceMode::VelocityChange);
        body->AddRelativeTorque(relativeTorque);
    }
    void RemoveBody(engine::GameObject& piece) override {
        // At once rather than at the end of the frame, so that an item handed out again in the same
        // frame and dropped does not end up with two bodies.
        if (engine::Rigidbody* body = piece.GetComponent<engine::Rigidbody>()) engine::DestroyImmediate(body);
    }
};

struct PhysicsState {
    EnginePhysics engineBacked;
    std::unique_ptr<ItemPhysics> installed;
};

PhysicsState& State() {
    static PhysicsState state;
    return state;
}

}  // namespace

ItemPhysics& ItemPhysics::Current() {
    PhysicsState& s = State();
    return s.installed ? *s.installed : static_cast<ItemPhysics&>(s.engineBacked);
}

std::unique_ptr<ItemPhysics> ItemPhysics::Install(std::unique_ptr<ItemPhysics> physics) {
    return std::exchange(State().installed, std::move(physics));
}

}  // namespace idle::items
