#pragma once
// Every character that walks on a floor: customers, employees and the manager. An actor stands on
// one cell, walks grid paths cell by cell with tweened moves at its "actorSpeed", turns to look at
// cells, shows a progress bubble while it works and (customers) a request bubble, carries goods in
// its stack, and wears one of several skins whose animators get "IsWalking", "isHolding" and
// "IsSleeping". A stats holder under its play field.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/FixedStat.h"
#include "economy/IStatsHolder.h"
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Tween.h"
#include "idle/GridPathFinding.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace idle {

namespace items {
class Item;
class StackVisualizer;
}  // namespace items

class ActionNode;
class PlayField;
class ProgressCanvas;
class ProductRequestCanvas;

// A cell: x = column, y = row.
using Cell = glm::ivec2;

class Actor : public engine::Behaviour, public Kavo::EffectsSystem::IStatsHolder {
public:
    Cell actorPlacementData{0, 0};  // the cell the actor last reached
    engine::Ref<PlayField> playField;
    Cell gridSpawnIdx{0, 0};  // where the actor was placed at initialisation
    engine::Ref<ProgressCanvas> progressCanvas;
    engine::Ref<ProductRequestCanvas> productCanvas;
    engine::Ref<items::StackVisualizer> inventoryVisualizer;
    engine::Ref<engine::Transform> skinParent;
    Kavo::EffectsSystem::FixedStat actorSpeed{2};  // "actorSpeed": local units per second
    std::vector<engine::PrefabPtr> availableSkins;
    engine::RoutineHandle moveToDestionationRoutine;

    ~Actor() override;

    virtual void SetAction() {}
    // Replaces the skin: the old one goes at once; a negative index picks one at random.
    virtual void SetSkin(int index);
    // The actor's behaviour over frames; the base waits a second at a time for ever.
    virtual engine::Routine ActorLifeCycleRoutine();
    // Walks to a cell; none (an empty handle) when already there or when there is no path.
    virtual engine::RoutineHandle SetDestination(int colIdx, int rowIdx, std::optional<Cell> lookAt = std::nullopt);
    // Walks to a node's cell; on arrival reports it to the node when `trigArrive`. Already on the
    // cell: the arrival is reported at once and none is returned.
    virtual engine::RoutineHandle SetDestination(ActionNode* node, bool trigArrive, std::optional<Cell> lookAt = std::nullopt);
    virtual void InitActor(PlayField* field, int colIdx, int rowIdx);

    // Turns about the vertical axis towards the cell (at the actor's own height) over 0.1 s.
    engine::Tween LookAtNode(int col, int row, std::function<void()> cb = {});
    // Turns about the vertical axis towards position + forward over 0.1 s.
    engine::Tween LookAtDirectionWorld(const glm::vec3& forward, std::function<void()> cb = {});

    // Every animator of the current skin (cached until the skin changes).
    const std::vector<engine::Ref<engine::Animator>>& Animators();
    void SetAnimatorBool(std::string_view name, bool value);
    void SetAnimatorTrigger(std::string_view name);
    // The last value given to an animator flag through SetAnimatorBool (false before any).
    bool AnimatorFlag(std::string_view name) const;

    bool IsMoving() const { return moveToDestionationRoutine.IsRunning(); }

    const Kavo::EffectsSystem::StatTable& StatMembers() const override;
    void OnDestroy() override;

protected:
    engine::Routine MoveRoutine(PathStack path, engine::Ref<ActionNode> arriveNode, bool trigArrive, std::optional<Cell> lookAt);
    void StopMove();
    std::optional<PathStack> FindPathTo(int colIdx, int rowIdx);

private:
    void OnInventoryChanged(items::Item* item, int count);

    std::vector<engine::Ref<engine::Animator>> _animators;
    bool _animatorsValid = false;
    struct AnimatorFlagState {
        std::string name;
        std::uint32_t id;  // the animators' id of the name
        bool value;
    };
    std::vector<AnimatorFlagState> _flags;
};

}  // namespace idle
