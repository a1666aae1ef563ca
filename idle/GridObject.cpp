/*
 * Supplies the default behaviour of furniture on a floor: Init stores the layout entry and the
 * floor, then gathers the action nodes and initialises them. Hide and Reveal merely log here, and
 * the state-flow routine just waits, leaving real behaviour to subclasses.
 */
#include "idle/GridObject.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/render/Animator.h"
#include "idle/ActionNode.h"
#include "idle/PlayField.h"

namespace idle {

engine::Transform* GridObject::UITarget() const {
    if (engine::Transform* t = _uiTarget.Get()) return t;
    return transform();
}

void GridObject::Hide(bool /*colliderEnabled*/) { engine::Log::Info("{0} hidden", GetName()); }

void GridObject::Reveal() { engine::Log::Info("{0} revealed", GetName()); }

void GridObject::Init(PlayField* pf, const GridObjectData& data) {
    if (_initialized) return;
    _initialized = true;
    _data = data;
    // Must be set before the nodes are initialised: ActionNode::Init reads ownerField to find the
    // floor's registry and would otherwise join none.
    ownerField = pf;
    actionNodes.clear();
    // Nodes the template carries come first: they were added before the layout's.
    for (ActionNode* node : gameObject()->GetComponents<ActionNode>()) actionNodes.emplace_back(node);
    for (const auto& node : actionNodes)
        if (node) node->Init(this);
    gridObjectAnimator = GetComponentInChildren<engine::Animator>();
}

engine::Routine GridObject::GridObjectStateFlowRoutine(engine::Ref<Actor> /*actor*/) {
    for (;;) co_await engine::WaitForSeconds(1);
}

}  // namespace idle
