#pragma once
// The tower's elevator: its doors open while at least one actor stands in its trigger volume and
// close when the last one has left.
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Transform;
}

class Elevator : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> leftDoor, rightDoor;
    engine::Ref<engine::Transform> leftDoorOpenTransform, rightDoorOpenTransform;
    engine::Ref<engine::Transform> leftDoorClosedTransform, rightDoorClosedTransform;
    float animDuration = 0.25f;

    int ActorCount() const { return _actorCount; }
    bool IsDoorOpen() const { return _isDoorOpen; }

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    void CheckDoors();
    engine::Routine DoorRoutine(bool open);

    int _actorCount = 0;
    bool _isDoorOpen = false;
};
