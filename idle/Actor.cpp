/*
 * Moves a character over the floor's grid and keeps its animators in step with what it does.
 * InitActor places the actor and links it to the effects system and its item stack; OnDestroy
 * undoes those links. SetDestination plans a path from the last reached cell, ends any earlier
 * walk and starts MoveRoutine, which goes cell by cell and finally, if asked, reports the arrival
 * to the node. Animator flags are remembered by name while they are passed on to the skin's
 * animators.
 */
#include "idle/Actor.h"

#include <glm/geometric.hpp>

#include <string>

#include "economy/EffectsSystem.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/render/Animator.h"
#include "idle/ActionNode.h"
#include "idle/ActorCanvases.h"
#include "idle/PlayField.h"
#include "idle/items/Item.h"
#include "idle/items/StackVisualizer.h"

namespace idle {

using Kavo::EffectsSystem::EffectsSystem;
using Kavo::EffectsSystem::StatMember;
using Kavo::EffectsSystem::StatTable;

namespace {

std::string CellText(const Cell& c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

}  // namespace

Actor::~Actor() = default;

const StatTable& Actor::StatMembers() const {
    // One table is shared by all actors: it holds a pointer to the member, not a value, so it is
    // built once on first use.
    static const StatTable table("Actor", {StatMember("actorSpeed", &Actor::actorSpeed, "actorSpeed")});
    return table;
}

// The field must not be null, as it is used at once to place the actor.
void Actor::InitActor(PlayField* field, int colIdx, int rowIdx) {
    playField = field;
    transform()->SetLocalPosition(field->GetGridLocalPosition(colIdx, rowIdx));
    actorPlacementData = {colIdx, rowIdx};
    gridSpawnIdx = {colIdx, rowIdx};
    // The bubbles' Init must precede the Hide calls below: it records the scale that Show grows
    // back to, and Hide shrinks that same scale to zero.
    if (ProgressCanvas* bubble = progressCanvas.Get()) bubble->Init();
    if (ProductRequestCanvas* bubble = productCanvas.Get()) bubble->Init();
    EffectsSystem::RegisterContext(*this, field, true);
    if (items::StackVisualizer* inventory = inventoryVisualizer.Get()) {
        inventory->ItemAdded.Add(this, &Actor::OnInventoryChanged);
        inventory->ItemRemoved.Add(this, &Actor::OnInventoryChanged);
    }
    if (ProgressCanvas* bubble = progressCanvas.Get()) bubble->Hide();
    if (ProductRequestCanvas* bubble = productCanvas.Get()) bubble->Hide();
}

// Added and removed items both lead here; only the reported count decides, so the flag drops when
// it reaches 0.
void Actor::OnInventoryChanged(items::Item* /*item*/, int count) { SetAnimatorBool("isHolding", count > 0); }

void Actor::OnDestroy() {
    EffectsSystem::Unregister(*this, false);
    // The stack may be gone before the actor during teardown; the Ref then yields null and there
    // is nothing to detach from.
    if (items::StackVisualizer* inventory = inventoryVisualizer.Get()) {
        inventory->ItemAdded.Remove(this, &Actor::OnInventoryChanged);
        inventory->ItemRemoved.Remove(this, &Actor::OnInventoryChanged);
    }
}

void Actor::SetSkin(int index) {
    engine::Transform* parent = skinParent.Get();
    if (!parent) return;  // a template without a skin slot wears no skin
    // The old skin has to be gone at once: Animators searches everything below the skin parent and
    // could otherwise collect its animators again.
    if (parent->childCount() > 0) engine::DestroyImmediate(parent->GetChild(0)->gameObject());
    _animators.clear();
    _animatorsValid = false;
    const int count = static_cast<int>(availableSkins.size());
    if (count == 0) return;
    if (index < 0) index = engine::Random::Range(0, count);
    // The old skin is already removed here, so an index past the end leaves the actor without one.
    if (index >= count) return;
    engine::Instantiate(availableSkins[static_cast<std::size_t>(index)], parent);
}

// Rebuilt on the first call after SetSkin has invalidated it. An empty result is cached as well,
// so a skin attached by other means stays unnoticed until the next SetSkin.
const std::vector<engine::Ref<engine::Animator>>& Actor::Animators() {
    if (!_animatorsValid) {
        _animators.clear();
        if (engine::Transform* parent = skinParent.Get())
            for (engine::Animator* a : parent->gameObject()->GetComponentsInChildren<engine::Animator>(true)) _animators.emplace_back(a);
        _animatorsValid = true;
    }
    return _animators;
}

void Actor::SetAnimatorBool(std::string_view name, bool value) {
    AnimatorFlagState* flag = nullptr;
    for (auto& f : _flags) {
        if (f.name == name) {
            flag = &f;
            break;
        }
    }
    // The parameter id is worked out once, when a name is first used. The value is stored even if
    // there is no animator, so AnimatorFlag also answers for an actor without a skin.
    if (!flag) flag = &_flags.emplace_back(AnimatorFlagState{std::string(name), engine::Animator::ParameterId(name), value});
    flag->value = value;
    for (const auto& animator : Animators())
        if (animator) animator->SetBool(flag->id, value);
}

void Actor::SetAnimatorTrigger(std::string_view name) {
    for (const auto& animator : Animators())
        if (animator) animator->SetTrigger(name);
}

bool Actor::AnimatorFlag(std::string_view name) const {
    for (const auto& f : _flags)
        if (f.name == name) return f.value;
    return false;
}

engine::Routine Actor::ActorLifeCycleRoutine() {
    for (;;) co_await engine::WaitForSeconds(1);
}

// The path starts at the last reached cell, not at the transform's position, so an actor between
// two cells plans from the one it is leaving. Without a field or path finder the result is
// nullopt, which callers treat like a missing path.
std::optional<PathStack> Actor::FindPathTo(int colIdx, int rowIdx) {
    PlayField* field = playField.Get();
    if (!field || !field->astarPathFinder) return std::nullopt;
    return field->astarPathFinder->FindPathRemembered(field->GetGridNodePosition(actorPlacementData.x, actorPlacementData.y),
                                                      field->GetGridNodePosition(colIdx, rowIdx));
}

void Actor::StopMove() {
    if (moveToDestionationRoutine.IsRunning()) {
        // Stopping the routine alone would let the current step's tween carry the actor on to the
        // next cell.
        engine::KillTweens(transform());
        StopCoroutine(moveToDestionationRoutine);
    }
    moveToDestionationRoutine = {};
}

engine::RoutineHandle Actor::SetDestination(int colIdx, int rowIdx, std::optional<Cell> lookAt) {
    if (Cell{colIdx, rowIdx} == actorPlacementData) return {};
    SetAnimatorBool("IsWalking", true);
    std::optional<PathStack> path = FindPathTo(colIdx, rowIdx);
    // Done before the path is tested, so a request that finds no path also ends the earlier walk.
    StopMove();
    if (!path) {
        engine::Log::Error("path stack null. actor: {0}, cell: {1}", CellText(actorPlacementData), CellText({colIdx, rowIdx}));
        // Standing still: no walking pose either.
        SetAnimatorBool("IsWalking", false);
        return {};
    }
    moveToDestionationRoutine = StartCoroutine(MoveRoutine(std::move(*path), {}, false, lookAt));
    return moveToDestionationRoutine;
}

engine::RoutineHandle Actor::SetDestination(ActionNode* node, bool trigArrive, std::optional<Cell> lookAt) {
    if (!node) return {};
    // The target is read once: if the node's offsets or owner change during the walk, the actor
    // still goes to this cell.
    const Cell target = node->gridIdx();
    if (target == actorPlacementData) {
        if (trigArrive) node->ArriveActor(this);
        return {};
    }
    SetAnimatorBool("IsWalking", true);
    std::optional<PathStack> path = FindPathTo(target.x, target.y);
    StopMove();
    if (!path) {
        engine::Log::Error("node stack null. actor: {0}, nde: {1}", CellText(actorPlacementData), CellText(target));
        SetAnimatorBool("IsWalking", false);
        return {};
    }
    // The node travels as a Ref because it may be destroyed during the walk; MoveRoutine then
    // skips the arrival report.
    moveToDestionationRoutine = StartCoroutine(MoveRoutine(std::move(*path), engine::Ref<ActionNode>(node), trigArrive, lookAt));
    return moveToDestionationRoutine;
}

engine::Routine Actor::MoveRoutine(PathStack path, engine::Ref<ActionNode> arriveNode, bool trigArrive, std::optional<Cell> lookAt) {
    engine::Transform* self = transform();
    while (!path.Empty()) {
        PlayField* field = playField.Get();
        if (!field) co_return;
        // Ends a turn that is still running, for example after a step shorter than the 0.1 s a
        // turn takes, so that it cannot compete with the new one.
        engine::KillTweens(self);
        const PathStep step = path.Pop();
        const glm::vec3 from = field->GetGridLocalPosition(actorPlacementData.x, actorPlacementData.y);
        const glm::vec3 to = field->GetGridLocalPosition(step.col, step.row);
        // Two cells 1 unit apart take 0.5 s at speed 2. The speed is read anew for each step, so a
        // changed stat takes effect from the next cell on.
        const double duration = glm::distance(from, to) / actorSpeed.Value();
        engine::TweenLocalPosition(self, to, duration).SetEase(engine::Ease::Linear);
        engine::TweenLookAt(self, field->GetGridWorldPosition(step.col, step.row), 0.1, true);
        co_await engine::WaitForSeconds(duration);
        // Updated only when the step's time is over; until then the actor counts as standing on
        // the cell it is leaving.
        actorPlacementData = {step.col, step.row};
    }
    if (lookAt) co_await engine::WaitForTween(LookAtNode(lookAt->x, lookAt->y));
    SetAnimatorBool("IsWalking", false);
    // Cleared before the arrival report, because a handler may send the actor on at once. Clearing
    // it afterwards would wipe the new walk's handle, and StopMove would find this routine still
    // running.
    moveToDestionationRoutine = {};
    if (trigArrive)
        if (ActionNode* node = arriveNode.Get()) node->ArriveActor(this);
}

// Without a play field the returned tween is empty and cb is not called, so a caller must not rely
// on cb alone to continue.
engine::Tween Actor::LookAtNode(int col, int row, std::function<void()> cb) {
    PlayField* field = playField.Get();
    if (!field) return {};
    engine::Tween t = engine::TweenLookAt(transform(), field->GetGridWorldPosition(col, row), 0.1, true);
    if (cb) t.OnComplete(std::move(cb));
    return t;
}

// Needs no play field: at position (2, 0, 3) a forward of (0, 0, 1) gives the target (2, 0, 4).
engine::Tween Actor::LookAtDirectionWorld(const glm::vec3& forward, std::function<void()> cb) {
    engine::Tween t = engine::TweenLookAt(transform(), transform()->position() + forward, 0.1, true);
    if (cb) t.OnComplete(std::move(cb));
    return t;
}

}  // namespace idle
