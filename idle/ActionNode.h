#pragma once
// A slot next to (or on) a grid object where actors stand to do one kind of action. Nodes register
// by kind in their floor's action-node registry (ActorManager::ActionListDictionary); actors look
// them up there, occupy them, walk to them, run timed actions on them, and listen to the node's
// events. Availability and occupation are the whole protocol between customers, employees and
// desks: the node itself never resets them.
#include <glm/vec2.hpp>

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "records/GridTypes.h"
#include "economy/ProductDefinition.h"

namespace idle {

class Actor;
class ActionNode;
class ActorManager;
class GridObject;

// The argument of both completion events.
struct ActionEventParams {
    ActionType type = ActionType::Empty;  // the node's kind
    engine::Ref<Actor> originActor;       // the actor that did the work
    engine::Ref<ActionNode> originNode;   // left empty
    ProductDefinitionBasePtr product;     // the node's product at that moment
};

using ActionHandler = engine::Event<const ActionEventParams&>;

// A node setting that reads as a plain value; every assignment raises the owner's nodesChanged
// signal, so that actors waiting for a slot wake exactly when something about the slots changed.
template <class T>
class NodeSetting {
public:
    NodeSetting(ActionNode* node, T value) : node_(node), value_(value) {}
    NodeSetting(const NodeSetting&) = delete;
    NodeSetting& operator=(const NodeSetting&) = delete;
    NodeSetting& operator=(T value);
    operator T() const { return value_; }

private:
    ActionNode* node_;
    T value_;
};

// The enumeration value's own name ("EmployeeGreet"); the number for values outside the list.
std::string ActionTypeName(ActionType type);

class ActionNode : public engine::Behaviour {
public:
    ActionType actionType = ActionType::Empty;
    int rowOffsetIdx = 0;
    int colOffsetIdx = 0;
    engine::Ref<GridObject> gridObject;
    // In the order the actors took the node; an actor may appear twice. A destroyed actor still
    // counts until someone frees or clears the node. Changed only through OccupyNode, FreeNode and
    // ClearNode, which tell the owner.
    std::vector<engine::Ref<Actor>> occupyingActors;
    NodeSetting<int> occupationCapacity{this, 1};
    NodeSetting<bool> isAvailable{this, false};
    int totalActionCount = 0;  // pieces that make one completion; 0: every piece completes
    ProductDefinitionBasePtr productDefinition;

    ActionHandler ActionCompleted;
    ActionHandler ActionPieceCompleted;
    engine::Event<Actor*> ActorArrived;

    engine::RoutineHandle actionRoutine;

    int OffsetManhattanDist() const;
    // The node's cell: x = column, y = row (owner's cell plus the offsets).
    glm::ivec2 gridIdx() const;
    int CompletedActionCount() const { return _completedActionCount; }

    // Stores the owner and appends the node to its floor's registry list of its kind.
    virtual void Init(GridObject* owner);
    virtual void OccupyNode(Actor* actor, bool setAvailability = false, bool available = false);
    virtual void FreeNode(Actor* actor, bool setAvailability = false, bool available = false);
    virtual void ClearNode();
    virtual bool IsOccupied() const;
    virtual void CompleteActionPiece(Actor* actor);
    virtual void ArriveActor(Actor* actor);
    virtual engine::Routine ActionRoutine(engine::Ref<Actor> actor, double duration);
    virtual void Reset() {}

    // Runs ActionRoutine on this node; the handle lets the caller wait for its end.
    engine::RoutineHandle StartAction(Actor* actor, double duration);

    // True when the node is neither occupied nor unavailable: what takers look for.
    bool IsFree() const { return isAvailable && !IsOccupied(); }

    ~ActionNode() override;
    void OnDestroy() override;
    // Raises the nodesChanged signals of the owner and of the floor's registry.
    void NoteChange();

private:
    int _completedActionCount = 0;
    engine::Ref<ActorManager> _registry;  // the floor's registry the node joined at Init
    ActionType _registeredAs = ActionType::Empty;  // ... and the kind it joined as
};

template <class T>
NodeSetting<T>& NodeSetting<T>::operator=(T value) {
    value_ = value;
    node_->NoteChange();
    return *this;
}

}  // namespace idle
