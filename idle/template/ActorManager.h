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
    // a list is worked out again only after a node of its kind changed, instead of at every
    // look of every employee. Valid until the nodes next change.
    struct FreeSlots {
        std::vector<ActionNode*> greets, orders, supplies;
    };
    const FreeSlots& FreeSlotsNow();
    // Told by a registered node (of the kind it registered as) when it changed: raises
    // nodesChanged. Every change of a node's availability, occupation or capacity comes here.
    void NodeChanged(ActionType registeredAs);
    // A registered node is going away (whether or not it could still tell NodeChanged).
    void NodeGone() { _stale = kAllLists; }

private:
    engine::Routine CustomerArrivalRoutine();

    engine::Ref<PlayField> _playfield;
    engine::RoutineHandle _arrivals;
    static constexpr std::uint32_t kAllLists = 7;
    static std::uint32_t ListBit(ActionType type);  // the free list of nodes of that kind (0: none)
    FreeSlots _free;
    std::uint32_t _stale = kAllLists;  // the free lists to work out again, by ListBit
    // The registry lists they are made of; found again after the registry's keys may have
    // changed (std::map's nodes stay put otherwise).
    const std::vector<engine::Ref<ActionNode>>* _lists[3] = {};
    bool _listsKnown = false;
};

}  // namespace idle
