#pragma once
// The floor's manager, once hired: walks between its own spot and the tip spots, idling a few
// seconds at each, and collects every tip it passes within reach.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/physics/Layers.h"
#include "idle/Actor.h"

namespace engine {
class Collider;
}

namespace idle {

class ManagerActor : public Actor {
public:
    engine::LayerMask _tipLayer = engine::LayerMask::Everything();  // where tips are searched

    // The actor initialisation, then the walk between waypoints.
    void InitActor(PlayField* field, int colIdx, int rowIdx) override;
    engine::Routine ActorLifeCycleRoutine() override;
    void Update() override;

    int PreviousWaypoint() const { return _prevWaypoint; }
    const std::vector<Cell>& Waypoints() const { return _waypoints; }

private:
    // Collects the tips waiting on `field` within reach (kept out of Update, which most frames
    // leaves at once).
    [[gnu::noinline]] void LookForTips(const PlayField* field);

    int _prevWaypoint = 0;
    std::vector<Cell> _waypoints;
    std::array<engine::Collider*, 5> _tipCollisionBuffer{};
    std::vector<engine::Collider*> _floorTips;  // the colliders of the tips waiting on its floor, this frame
    // The last look at the floor's spots found none holding a tip, at this count of placements on
    // that floor: until the count moves, there is nothing to look for.
    const PlayField* _emptyField = nullptr;
    std::uint64_t _emptyAtPlacements = 0;
};

}  // namespace idle
