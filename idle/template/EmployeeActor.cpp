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

using Nodes = std::vector<engine::Ref<ActionNode>>;

// The free nodes of `registry`, in its order, into `out`.
Nodes& FreeNodes(const Nodes& registry, Nodes& out) {
    out.clear();
    for (const auto& node : registry)
        if (node && node->IsFree()) out.push_back(node);
    return out;
}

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

engine::Routine EmployeeActor::ActorLifeCycleRoutine() {
    co_await engine::WaitForSeconds(0.5);
    for (;;) {
        PlayField* field = playField.Get();
        idle::ActorManager* manager = field ? field->ActorManager() : nullptr;
        if (!manager) co_return;

        // Read before the next suspension only: the buffers are refilled on the next look.
        const Nodes& greets = FreeNodes(manager->Nodes(ActionType::EmployeeGreet), _freeGreets);
        const Nodes& orders = FreeNodes(manager->Nodes(ActionType::EmployeeRequest), _freeOrders);

        if (!greets.empty()) {
            // Greet: a zero-length action that tells the desk the customer was welcomed.
            WakeUp();
            _task = Task::Greeting;
            ActionNode* greet = engine::GetRandom(greets).Get();
            greet->OccupyNode(this, true, false);
            engine::Ref<ActionNode> greetRef(greet);
            co_await SetDestination(greet, true, OwnerCell(*greet));
            if (greetRef) co_await greetRef->StartAction(this, 0);
            co_await engine::WaitForSeconds(0.1);
            continue;
        }

        if (!orders.empty()) {
            engine::Ref<ActionNode> order = engine::GetRandom(orders);
            Nodes& supplies = FreeNodes(manager->Nodes(ActionType::EmployeeSupply), _freeSupplies);
            std::erase_if(supplies,
                          [&](const engine::Ref<ActionNode>& node) { return node->productDefinition != order->productDefinition; });
            if (supplies.empty()) {
                co_await engine::WaitForSeconds(0.1);
                continue;
            }
            // Serve the order: make the product at a station and hand it over at the desk.
            WakeUp();
            _task = Task::Serving;
            engine::Ref<ActionNode> supply = engine::GetRandom(supplies);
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
