#include "idle/ManagerActor.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Animator.h"
#include "idle/GridObjectTip.h"
#include "idle/PlayField.h"
#include "idle/SimpleCollectible.h"

namespace idle {

void ManagerActor::InitActor(PlayField* field, int colIdx, int rowIdx) {
    Actor::InitActor(field, colIdx, rowIdx);
    _tipsStale = true;
    StartCoroutine(ActorLifeCycleRoutine());
}

engine::Routine ManagerActor::ActorLifeCycleRoutine() {
    co_await engine::WaitForSeconds(0.3);
    PlayField* field = playField.Get();
    if (!field) co_return;
    _waypoints.clear();
    if (const GridObject* home = field->ManagerCell()) _waypoints.push_back({home->colIdx, home->rowIdx});
    for (const auto& spot : field->TipCells())
        if (spot) _waypoints.push_back({spot->colIdx, spot->rowIdx});
    if (_waypoints.empty()) co_return;  // a floor without a manager spot gives it nowhere to go
    _prevWaypoint = 0;
    co_await SetDestination(_waypoints[0].x, _waypoints[0].y);
    for (;;) {
        const float idle = engine::Random::Range(3.0f, 7.0f);
        LookAtDirectionWorld(glm::vec3(0, 0, -1));
        engine::Log::Info("[MANAGER] Wait for {0} seconds", idle);
        co_await engine::WaitForSeconds(idle);
        engine::Log::Info("[MANAGER] Waited for {0} seconds", idle);
        int next = engine::Random::Range(0, static_cast<int>(_waypoints.size()));
        while (next == _prevWaypoint) {
            co_await engine::NextFrame();
            next = engine::Random::Range(0, static_cast<int>(_waypoints.size()));
        }
        engine::Log::Info("[MANAGER] Picked destination {0}", next);
        _prevWaypoint = next;
        co_await SetDestination(_waypoints[static_cast<std::size_t>(next)].x, _waypoints[static_cast<std::size_t>(next)].y);
    }
}

void ManagerActor::Update() {
    // Tips lie on the manager's own floor: it searches only that floor's waiting tips, so a
    // manager costs the same in a tower of any height, and nothing while none waits.
    if (_tipsStale) TakeFloorTips();
    if (!_floorTips.empty()) LookForTips();
}

void ManagerActor::TakeFloorTips() {
    _tipsStale = false;
    PlayField* field = playField.Get();
    if (!field) {
        _floorTips.clear();
        return;
    }
    if (_tipsFrom.Get() != field) {
        // From now on the floor tells of every change of its list.
        field->WaitingTipsChanged.Add(this, &ManagerActor::OnFloorTipsChanged);
        _tipsFrom = field;
    }
    _floorTips = field->WaitingTipColliders();
}

void ManagerActor::LookForTips() {
    const int found = engine::Physics::World().OverlapSphereAmong(transform()->position(), 0.25f, _floorTips, _tipCollisionBuffer,
                                                                  _tipLayer, engine::QueryTriggerInteraction::Collide);
    // Collect from copies: collecting may change what the buffer points at.
    std::array<engine::Ref<SimpleCollectible>, 5> tips;
    for (int i = 0; i < found; ++i)
        if (_tipCollisionBuffer[static_cast<std::size_t>(i)])
            tips[static_cast<std::size_t>(i)] =
                _tipCollisionBuffer[static_cast<std::size_t>(i)]->gameObject()->GetComponent<SimpleCollectible>();
    for (const auto& tip : tips) {
        if (!tip || !tip->Collect()) continue;
        engine::Log::Info("[MANAGER] Collected tip");
        SetAnimatorTrigger("Dance");
    }
}

}  // namespace idle
