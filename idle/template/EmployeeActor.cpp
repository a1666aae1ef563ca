#include "idle/template/EmployeeActor.h"

#include "engine/Random.h"
#include "engine/render/ParticleSystem.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/items/ItemPool.h"
#include "idle/template/ActorManager.h"
#include "idle/template/GridObjectCustomerService.h"
#include "idle/template/GridObjectSupply.h"

namespace idle {

using Kavo::EffectsSystem::StatMember;
using Kavo::EffectsSystem::StatTable;

namespace {

Cell OwnerCell(const ActionNode& node) {
    const GridObject* owner = node.gridObject.Get();
    return owner ? Cell{owner->colIdx, owner->rowIdx} : node.gridIdx();
}

}  // namespace

const StatTable& EmployeeActor::StatMembers() const {
    static const StatTable table("EmployeeActor", {StatMember("greetTime", &EmployeeActor::greetTime, "greetTime")}, &Actor::StatMembers());
    return table;
}

void EmployeeActor::InitActor(PlayField* field, int colIdx, int rowIdx) {
    Actor::InitActor(field, colIdx, rowIdx);
    _work = StartCoroutine(ActorLifeCycleRoutine());
}

void EmployeeActor::Sleep() {
    engine::ParticleSystem* particle = sleepingParticle.Get();
    const bool playing = particle ? particle->isPlaying() : _sleeping;
    if (!playing) {
        if (particle) particle->Play();
        SetAnimatorBool("IsSleeping", true);
    }
    _sleeping = true;
    _task = Task::Idle;
}

bool EmployeeActor::SleepsUntilChange() const {
    // A look repeats nothing on the start cell (no walk) while the sleeping effect plays on by
    // itself (a looping one, or none); the free slots it finds change only with the registry.
    const engine::ParticleSystem* particle = sleepingParticle.Get();
    return _sleeping && actorPlacementData == gridSpawnIdx && !IsMoving() && (!particle || (particle->loop && particle->isPlaying()));
}

void EmployeeActor::WakeUp() {
    if (engine::ParticleSystem* particle = sleepingParticle.Get()) particle->Stop();
    SetAnimatorBool("IsSleeping", false);
    _sleeping = false;
}

EmployeeActor::Finding EmployeeActor::LookForWork() {
    using Kind = Finding::Kind;
    PlayField* field = playField.Get();
    idle::ActorManager* manager = field ? field->ActorManager() : nullptr;
    if (!manager) return {Kind::Gone};
    const ActorManager::FreeSlots& free = manager->FreeSlotsNow();
    if (!free.greets.empty()) return {Kind::Greet};
    if (free.orders.empty()) return {Kind::Nothing};
    ActionNode* order = engine::GetRandom(free.orders);
    for (const ActionNode* supply : free.supplies)
        if (supply->productDefinition == order->productDefinition) return {Kind::Serve, order};
    return {Kind::NoStation, order};
}

bool EmployeeActor::LooksAgain(void* self) {
    auto* employee = static_cast<EmployeeActor*>(self);
    employee->_found = employee->LookForWork();
    employee->_foundByScheduler = true;
    return employee->_found.kind != Finding::Kind::NoStation;
}

engine::Routine EmployeeActor::ActorLifeCycleRoutine() {
    using Kind = Finding::Kind;
    co_await engine::WaitForSeconds(0.5);
    for (;;) {
        Finding found = LookForWork();
        // An open order but no free station of its product: the next looks run in the scheduler
        // until one finds something else (each draws its order, as this loop would).
        while (found.kind == Kind::NoStation) {
            _foundByScheduler = false;
            co_await engine::LookEvery(0.1, &EmployeeActor::LooksAgain, this);
            found = _foundByScheduler ? _found : LookForWork();
        }
        if (found.kind == Kind::Gone) co_return;
        PlayField* field = playField.Get();
        idle::ActorManager* manager = field->ActorManager();
        // Read before the next suspension only: the lists are worked out again after a change.
        const ActorManager::FreeSlots& free = manager->FreeSlotsNow();

        if (found.kind == Kind::Greet) {
            // Greet: a zero-length action that tells the desk the customer was welcomed.
            WakeUp();
            _task = Task::Greeting;
            ActionNode* greet = engine::GetRandom(free.greets);
            greet->OccupyNode(this, true, false);
            engine::Ref<ActionNode> greetRef(greet);
            co_await SetDestination(greet, true, OwnerCell(*greet));
            if (greetRef) co_await greetRef->StartAction(this, 0);
            co_await engine::WaitForSeconds(0.1);
            continue;
        }

        if (found.kind == Kind::Serve) {
            engine::Ref<ActionNode> order(found.order);
            _supplies.clear();
            for (ActionNode* supply : free.supplies)
                if (supply->productDefinition == found.order->productDefinition) _supplies.push_back(supply);
            // Serve the order: make the product at a station and hand it over at the desk.
            WakeUp();
            _task = Task::Serving;
            engine::Ref<ActionNode> supply(engine::GetRandom(_supplies));
            auto* desk = dynamic_cast<GridObjectCustomerService*>(order->gridObject.Get());
            engine::Ref<ActionNode> deliver = desk ? desk->employeeDeliverActionNode : engine::Ref<ActionNode>();
            order->OccupyNode(this);
            if (deliver) deliver->OccupyNode(this);
            supply->OccupyNode(this);

            co_await SetDestination(supply.Get(), true, OwnerCell(*supply));
            if (supply) {
                auto* station = dynamic_cast<GridObjectSupply*>(supply->gridObject.Get());
                ProductContainer* line = station ? station->GetProductContainer() : nullptr;
                co_await supply->StartAction(this, line ? line->GetProductionTime() : 0.0);
            }
            co_await engine::WaitForSeconds(items::ItemPool::stackingConfig().AnimDuration);
            if (supply) supply->FreeNode(this);

            if (deliver) {
                co_await SetDestination(deliver.Get(), true, OwnerCell(*deliver));
                if (deliver) co_await deliver->StartAction(this, 0);
            }
            co_await engine::WaitForSeconds(0.1);
            co_await engine::WaitForSeconds(0.1);
            continue;
        }

        // Nothing to do: back to the start cell, and sleep there.
        const engine::Ref<idle::ActorManager> lookedAt(manager);
        const std::uint64_t lookedAtCount = manager->nodesChanged.Count();
        _task = Task::Idle;
        engine::RoutineHandle walk = SetDestination(gridSpawnIdx.x, gridSpawnIdx.y);
        if (walk.IsRunning()) co_await walk;
        Sleep();
        // Asleep on the start cell with nothing changed since the look (the walk back takes
        // time), the next looks find exactly this until a node of the floor changes: wait for
        // that at the same 0.1 s beat instead of running every look.
        field = playField.Get();
        manager = lookedAt.Get();
        if (manager && field && field->ActorManager() == manager && manager->nodesChanged.Count() == lookedAtCount &&
            SleepsUntilChange())
            co_await engine::PollUntilChange(0.1, manager->nodesChanged);
        else
            co_await engine::WaitForSeconds(0.1);
    }
}

}  // namespace idle
