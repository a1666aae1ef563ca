#pragma once
// The customer side of a floor's population: it keeps the floor's action-node registry, finds the
// customer entry cell, sends a customer to the desk with the shortest queue every few seconds, and
// creates the manager when one is hired.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/Component.h"
#include "engine/Prefab.h"
#include "records/GridTypes.h"

namespace idle {

class ActionNode;
class Actor;
class GridObject;
class ManagerActor;
class PlayField;

class ActorManager : public engine::Behaviour {
public:
    int customerGenRowIdx = 0;
    int customerGenColIdx = 0;
    engine::PrefabPtr customerActorTemplate;  // a CustomerActor template
    engine::PrefabPtr managerTemplate;        // a ManagerActor template
    // The desks that take customers, in order of initialisation.
    std::vector<engine::Ref<GridObject>> requestorList;
    // The floor's action-node registry: every ActionType value to its nodes in registration order.
    std::map<ActionType, std::vector<engine::Ref<ActionNode>>> ActionListDictionary;
    // Raised whenever a node of the floor changes availability, occupation or capacity, goes away,
    // or joins the registry: employees with nothing to do wait on it instead of looking again and
    // again, so that a floor where nothing happens costs nothing.
    engine::ChangeSignal nodesChanged;

    // Replaces the registry with one empty list per ActionType value.
    void CreateActionDictionary();
    // Appends a node to the registry list of its kind.
    void Register(ActionNode* node);
    // Keeps the floor, finds the entry cell and starts customer arrivals.
    void Init(PlayField* pf);
    Actor* CreateCustomerActor();
    ManagerActor* CreateManager();

    PlayField* Playfield() const { return _playfield.Get(); }
    // The registry list of one kind (empty for a kind the registry has not got).
    const std::vector<engine::Ref<ActionNode>>& Nodes(ActionType type) const;

    // The free (ActionNode::IsFree) greet, order and supply slots of the registry, in its order:
    // worked out once per change of the floor's nodes instead of at every look of every
    // employee. Valid until the nodes next change.
    struct FreeSlots {
        std::vector<ActionNode*> greets, orders, supplies;
    };
    const FreeSlots& FreeSlotsNow();
    // A registered node is going away (whether or not it could still raise nodesChanged).
    void NodeGone() { ++_nodesGone; }

private:
    engine::Routine CustomerArrivalRoutine();

    engine::Ref<PlayField> _playfield;
    engine::RoutineHandle _arrivals;
    FreeSlots _free;
    bool _freeKnown = false;
    std::uint64_t _freeAtChange = 0, _freeAtGone = 0;  // what the lists were worked out at
    std::uint64_t _nodesGone = 0;
};

}  // namespace idle
