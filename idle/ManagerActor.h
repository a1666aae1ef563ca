#pragma once
// The floor's manager, once hired: walks between its own spot and the tip spots, idling a few
// seconds at each, and collects every tip it passes within reach.
#include <array>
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
    void OnFloorTipsChanged() { _tipsStale = true; }
    // Takes the floor's list of waiting tips (kept out of Update, which most frames leaves at once).
    [[gnu::noinline]] void TakeFloorTips();
    // Collects the waiting tips within reach.
    [[gnu::noinline]] void LookForTips();

    int _prevWaypoint = 0;
    std::vector<Cell> _waypoints;
    std::array<engine::Collider*, 5> _tipCollisionBuffer{};
    // The colliders of the tips waiting on its floor (the play field it was set up on), as the floor
    // listed them when it last told of a change (it tells before a listed tip can be gone): nothing
    // to read elsewhere while they stand.
    std::vector<engine::Collider*> _floorTips;
    bool _tipsStale = true;
    engine::Ref<PlayField> _tipsFrom;  // the floor that tells it of changes
};

}  // namespace idle
