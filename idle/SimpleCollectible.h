#pragma once
// A small object waiting to be picked up (a tip): found by taps and by the manager through its
// collider, collected once, shrinking away before it is gone.
#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {
class Collider;
}

namespace idle {

class SimpleCollectible : public engine::Behaviour {
public:
    engine::Event<> Collected;  // raised once the shrink has ended, just before the object goes
    // Raised when it is destroyed, however that comes (collected or not), while it still reads alive.
    engine::Event<SimpleCollectible*> Gone;
    engine::Ref<engine::Collider> _collider;

    engine::Collider* Collider() const { return _collider.Get(); }
    bool IsCollected() const { return _collected; }

    // False when already collected; otherwise starts the collection and returns true.
    bool Collect();

    void OnDestroy() override;

private:
    engine::Routine CollectRoutine();

    bool _collected = false;
};

}  // namespace idle
