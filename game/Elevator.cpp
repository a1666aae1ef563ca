/*
 * Counts the colliders inside the trigger and turns changes of that count into door tweens: both
 * trigger callbacks adjust the count and then call CheckDoors, which starts DoorRoutine only when
 * the wanted state differs from _isDoorOpen.
 */
#include "game/Elevator.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"

void Elevator::OnTriggerEnter(engine::Collider* /*other*/) {
    ++_actorCount;
    CheckDoors();
}

void Elevator::OnTriggerExit(engine::Collider* /*other*/) {
    --_actorCount;
    CheckDoors();
}

void Elevator::CheckDoors() {
    // The flag flips as the movement starts, so a second actor entering (count 1 to 2) starts no
    // new tween.
    if (_isDoorOpen && _actorCount <= 0) {
        _isDoorOpen = false;
        StartCoroutine(DoorRoutine(false));
    } else if (!_isDoorOpen && _actorCount > 0) {
        _isDoorOpen = true;
        StartCoroutine(DoorRoutine(true));
    }
}

engine::Routine Elevator::DoorRoutine(bool open) {
    auto move = [this, open](engine::GameObject* door, engine::Transform* openAt, engine::Transform* closedAt) {
        engine::Transform* marker = open ? openAt : closedAt;
        if (!door || !marker) return;
        engine::TweenLocalPosition(door->transform(), marker->localPosition(), animDuration).SetEase(engine::Ease::InOutSine);
    };
    move(leftDoor.Get(), leftDoorOpenTransform.Get(), leftDoorClosedTransform.Get());
    move(rightDoor.Get(), rightDoorOpenTransform.Get(), rightDoorClosedTransform.Get());
    co_await engine::WaitForSeconds(animDuration);
}
