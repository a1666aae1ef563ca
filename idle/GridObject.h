#pragma once
// A piece of furniture on a play field cell (service desk, supply station, tip spot, manager spot),
// carrying the action nodes where actors work. The play field creates one per layout entry that
// names a template; subclasses specialise Init, Hide, Reveal and the state-flow routine.
#include <vector>

#include "engine/Component.h"
#include "records/LevelData.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace idle {

class Actor;
class ActionNode;
class PlayField;

class GridObject : public engine::Behaviour {
public:
    bool isWalkable = false;  // set on the template; walkability comes from the layout
    std::vector<engine::Ref<ActionNode>> actionNodes;
    engine::Ref<engine::Transform> _uiTarget;  // where screen indicators attach (optional)
    // The layout entry's number: product position of a supply station, ordering of a tip spot,
    // request bubble offset of a service desk.
    int index = 0;
    engine::Ref<PlayField> ownerField;
    engine::RoutineHandle gridObjectStateFlowRoutine;
    int rowIdx = 0;
    int colIdx = 0;
    engine::Ref<engine::Animator> gridObjectAnimator;
    // Raised whenever one of its action nodes changes availability, occupation or capacity, or
    // goes away: actors waiting for a slot here wait on it instead of looking every frame.
    engine::ChangeSignal nodesChanged;

    const GridObjectData& Data() const { return _data; }
    bool Initialized() const { return _initialized; }

    virtual engine::Transform* UITarget() const;
    virtual void Hide(bool colliderEnabled);
    virtual void Reveal();
    // Once per object (later calls do nothing): keeps the entry and the floor, collects the
    // object's action nodes in component order, initialises them (registering them with the
    // floor) and finds the animator.
    virtual void Init(PlayField* pf, const GridObjectData& data);
    virtual engine::Routine GridObjectStateFlowRoutine(engine::Ref<Actor> actor);

protected:
    bool _initialized = false;
    GridObjectData _data;
};

}  // namespace idle
