/*
 * Keeps the state of one action slot: which actors hold it, how many pieces of work are done, and
 * who hears of changes. Init has to come first, because it stores the owner and the registry
 * through which NoteChange later wakes waiting actors. After that an actor occupies the node,
 * arrives, and runs a timed action whose end counts one piece and raises the completion events.
 * Occupation and work are independent here: finishing an action does not free the node.
 */
#include "idle/ActionNode.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Log.h"
#include "idle/Actor.h"
#include "idle/ActorCanvases.h"
#include "idle/GridObject.h"
#include "idle/PlayField.h"
#include "idle/template/ActorManager.h"

namespace idle {

std::string ActionTypeName(ActionType type) {
    switch (type) {
        case ActionType::Empty: return "Empty";
        case ActionType::CustomerActorRequest: return "CustomerActorRequest";
        case ActionType::EmployeeDeliver: return "EmployeeDeliver";
        case ActionType::EmployeeGreet: return "EmployeeGreet";
        case ActionType::EmployeeRequest: return "EmployeeRequest";
        case ActionType::EmployeeSupply: return "EmployeeSupply";
        case ActionType::EmployeeSupplyActionNode: return "EmployeeSupplyActionNode";
        case ActionType::EmployeeDeliverActionNode: return "EmployeeDeliverActionNode";
        case ActionType::ForkliftEmployeeSupplyActionNode: return "ForkliftEmployeeSupplyActionNode";
        case ActionType::ForkliftDeliverActionNode: return "ForkliftDeliverActionNode";
        case ActionType::TruckArriveWithHelperNode: return "TruckArriveWithHelperNode";
        case ActionType::EmployeePackagingActionNode: return "EmployeePackagingActionNode";
        case ActionType::CustomerActorQueue: return "CustomerActorQueue";
    }
    return std::to_string(static_cast<int>(type));
}

int ActionNode::OffsetManhattanDist() const { return std::abs(rowOffsetIdx) + std::abs(colOffsetIdx); }

// Without an owner the offsets count from cell (0, 0). With an owner at column 3, row 5 and
// offsets of -1 column and 0 rows, the result is (2, 5).
glm::ivec2 ActionNode::gridIdx() const {
    const GridObject* owner = gridObject.Get();
    const int col = owner ? owner->colIdx : 0;
    const int row = owner ? owner->rowIdx : 0;
    return {col + colOffsetIdx, row + rowOffsetIdx};
}

void ActionNode::Init(GridObject* owner) {
    gridObject = owner;
    PlayField* field = owner ? owner->ownerField.Get() : nullptr;
    _registry = field ? field->ActorManager() : nullptr;
    // Kept apart from actionType, which is public and may be changed later: NoteChange has to name
    // the kind the node joined the registry as.
    _registeredAs = actionType;
    NoteChange();
    engine::Log::Info("{0} init", ActionTypeName(actionType));
    if (ActorManager* manager = _registry.Get()) manager->Register(this);
}

void ActionNode::NoteChange() {
    if (GridObject* owner = gridObject.Get()) owner->nodesChanged.Raise();
    if (ActorManager* manager = _registry.Get()) manager->NodeChanged(_registeredAs);
}

void ActionNode::OnDestroy() { NoteChange(); }

ActionNode::~ActionNode() {
    // Also a node that was never awoken (so never told OnDestroy) leaves the registry's lists.
    if (ActorManager* manager = _registry.Get()) manager->NodeGone();
}

// Appends without checking capacity or duplicates, so a caller that needs a free slot must test
// IsFree beforehand.
void ActionNode::OccupyNode(Actor* actor, bool setAvailability, bool available) {
    occupyingActors.emplace_back(actor);
    NoteChange();
    // This assignment calls NoteChange again through NodeSetting, so waiters are also told once
    // availability has its new value.
    if (setAvailability) isAvailable = available;
}

void ActionNode::FreeNode(Actor* actor, bool setAvailability, bool available) {
    auto it =
        std::find_if(occupyingActors.begin(), occupyingActors.end(), [actor](const engine::Ref<Actor>& a) { return a.Get() == actor; });
    // Only the first matching entry goes: an actor that took the node twice has to free it twice.
    // An actor that is not listed removes nothing, yet the change is still signalled.
    if (it != occupyingActors.end()) occupyingActors.erase(it);
    NoteChange();
    if (setAvailability) isAvailable = available;
}

void ActionNode::ClearNode() {
    occupyingActors.clear();
    NoteChange();
}

// With capacity 1 a single entry fills the node; with capacity 0 it counts as occupied even when
// nobody is there.
bool ActionNode::IsOccupied() const { return static_cast<int>(occupyingActors.size()) >= occupationCapacity; }

void ActionNode::ArriveActor(Actor* actor) {
    if (!ActorArrived.Empty()) ActorArrived(actor);
}

engine::RoutineHandle ActionNode::StartAction(Actor* actor, double duration) {
    actionRoutine = StartCoroutine(ActionRoutine(engine::Ref<Actor>(actor), duration));
    return actionRoutine;
}

// The actor is held by Ref and tested again after the wait, since it may be destroyed meanwhile.
// The piece is still counted then, with a null actor.
engine::Routine ActionNode::ActionRoutine(engine::Ref<Actor> actor, double duration) {
    if (actor && actor->progressCanvas) {
        actor->progressCanvas->Show();
        actor->progressCanvas->StartProgress(static_cast<float>(duration));
    }
    co_await engine::WaitForSeconds(duration);
    if (actor && actor->progressCanvas) actor->progressCanvas->Hide();
    CompleteActionPiece(actor.Get());
    actionRoutine = {};
}

void ActionNode::CompleteActionPiece(Actor* actor) {
    ++_completedActionCount;
    const auto params = [&] {
        ActionEventParams p;
        p.type = actionType;
        p.originActor = actor;
        p.product = productDefinition;
        return p;
    };
    if (!ActionPieceCompleted.Empty()) ActionPieceCompleted(params());
    // With a total of 3 the third piece completes the action; with 0 the first piece already does,
    // as 1 >= 0.
    if (_completedActionCount >= totalActionCount) {
        // Reset before the event, so that a handler which reads the count or completes another
        // piece starts from zero.
        _completedActionCount = 0;
        if (!ActionCompleted.Empty()) ActionCompleted(params());
    }
}

}  // namespace idle
