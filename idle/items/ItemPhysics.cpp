#include "idle/items/ItemPhysics.h"

#include <utility>

namespace idle::items {
namespace {

// Until the engine's rigid bodies are wired in, drops do not move anything.
class NoPhysics final : public ItemPhysics {
public:
    void SetColliderEnabled(engine::GameObject&, bool) override {}
    void Launch(engine::GameObject&, glm::vec3, glm::vec3) override {}
    void RemoveBody(engine::GameObject&) override {}
};

struct PhysicsState {
    NoPhysics fallback;
    std::unique_ptr<ItemPhysics> installed;
};

PhysicsState& State() {
    static PhysicsState state;
    return state;
}

}  // namespace

ItemPhysics& ItemPhysics::Current() {
    PhysicsState& s = State();
    return s.installed ? *s.installed : static_cast<ItemPhysics&>(s.fallback);
}

std::unique_ptr<ItemPhysics> ItemPhysics::Install(std::unique_ptr<ItemPhysics> physics) {
    return std::exchange(State().installed, std::move(physics));
}

}  // namespace idle::items
