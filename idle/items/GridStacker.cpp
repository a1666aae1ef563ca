/*
 * Places stacked items in grid cells and keeps a matching number of floor objects under them. Each
 * incoming item gets a temporary target copied from the stack cursor, which is destroyed when the
 * item lands. Every frame the landed items are put in the cell of their list index and floor
 * objects are added or removed until there is one per started layer. Cell positions depend on the
 * grid offset, so it is recalculated before each layout.
 */
#include "idle/items/GridStacker.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "idle/items/Item.h"

namespace idle::items {
namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr double kFloorTween = 0.25;

}  // namespace

glm::vec3 GridStacker::GridIndex2World(int x, int y, int z, glm::vec3 origin, glm::vec3 cellSize, glm::vec3 cellPivot) {
    return origin + glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * cellSize - cellSize * cellPivot;
}

void GridStacker::AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                          Callback animFinishCb) {
    StackVisualizer::AddItem(item, origin, useAnimation, fixRotation, addFirst, std::move(animFinishCb));
    if (item) _gridElementSize = item->Size();
}

void GridStacker::CalculateOffset() {
    // Centres the layer on the stack's origin together with the half-cell pivot. With 3 columns of
    // width 1 the offset is -0.5, and taking off the pivot's 0.5 puts the columns at -1, 0 and 1.
    _gridOffset = glm::vec3(-_gridElementSize.x * (static_cast<float>(_gridSize.x) * 0.5f - 1.0f), 0.0f,
                            -_gridElementSize.z * (static_cast<float>(_gridSize.y) * 0.5f - 1.0f));
}

glm::vec3 GridStacker::localItemOffset(int index) const {
    // Needs a grid with at least one cell, since it divides by the layer size; callers check
    // IsGrid first. In a 3 by 2 grid, index 8 gives k = 2, so column 2, row 0, layer 1.
    const int perLayer = _gridSize.x * _gridSize.y;
    const int k = index % perLayer;
    const int column = k % _gridSize.x;
    const int row = k / _gridSize.x;
    const int layer = index / perLayer;
    return GridIndex2World(column, layer, row, _gridOffset, _gridElementSize, _gridElementPivot);
}

int GridStacker::RequiredFloorObjCount() const {
    const int perLayer = _gridSize.x * _gridSize.y;
    if (perLayer <= 0) return 0;
    // Division rounded up: with 6 cells per layer, 0 items need 0 floors, 6 need 1 and 7 need 2.
    return (ItemCount() + perLayer - 1) / perLayer;
}

engine::Transform* GridStacker::ReserveNextItemDestination() {
    engine::Transform* cursor = StackCursor();
    engine::GameObject* target = engine::GameObject::Create("_gridTempTarget");
    engine::Transform* t = target->transform();
    t->SetParent(StackParent(), true);
    t->SetPosition(cursor->position());
    t->SetRotation(cursor->rotation());
    t->SetLocalScale(cursor->localScale());
    return t;
}

void GridStacker::OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* targetTransform) {
    StackVisualizer::OnItemAddAnimFinishedInternal(entry, targetTransform);
    if (targetTransform) engine::Destroy(targetTransform->gameObject());
}

void GridStacker::UpdateCursor() {
    if (!IsGrid()) {
        StackVisualizer::UpdateCursor();
        return;
    }
    CalculateOffset();
    StackCursor()->SetLocalPosition(localItemOffset(ItemCount()));
}

void GridStacker::Update() { UpdateStack(); }

void GridStacker::UpdateStack() {
    CalculateOffset();
    float h = 0;
    int n = 0;
    for (int i = 0; i < ItemCount(); ++i) {
        const ItemEntry& entry = *_items[static_cast<std::size_t>(i)];
        Item* item = entry.obj.Get();
        // An item in flight is skipped but still uses up its index, so its cell stays free for it.
        // In a plain pile only landed items add height.
        if (!entry.placed || !item) continue;
        ++n;
        if (!IsGrid()) {
            PlaceInPile(*item, i, h);
            h += item->Height();
        } else {
            item->transform()->SetLocalPosition(localItemOffset(i));
        }
    }
    _frame.allItemsPlaced = n == ItemCount();
    SampleSpeed();

    if (!UseFloorObject()) return;
    const int required = RequiredFloorObjCount();
    const int have = static_cast<int>(_floorObjects.size());
    // The number of steps is fixed beforehand. Each step changes the list by exactly one, even
    // when a removed floor is still shrinking on screen, so the loop ends with the counts equal.
    for (int k = std::abs(required - have); k > 0; --k) {
        if (static_cast<int>(_floorObjects.size()) < required) AddFloor(true);
        else RemoveFloor(true);
    }
}

void GridStacker::AddFloor(bool anim) {
    // The floors already present give the new one's layer: with cells 0.5 high, the third floor (k
    // = 2) sits 1.0 above the offset.
    const float k = static_cast<float>(_floorObjects.size());
    engine::GameObject* floor = engine::Instantiate(_floorObjTemplate, StackParent());
    engine::Transform* t = floor->transform();
    t->SetLocalPosition(_floorObjOffset + kUp * (_gridElementSize.y * k));
    t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (anim) {
        // Read before it is zeroed, so the tween grows back to the template's own scale.
        const glm::vec3 scale = t->localScale();
        t->SetLocalScale(glm::vec3(0.0f));
        engine::TweenScale(t, scale, kFloorTween).SetEase(engine::Ease::OutBack);
    }
    _floorObjects.emplace_back(floor);
}

void GridStacker::RemoveFloor(bool anim) {
    if (_floorObjects.empty()) return;
    // A copy, not a reference, because pop_back destroys the list's element while the tween still
    // needs the handle.
    const engine::Ref<engine::GameObject> floor = _floorObjects.back();
    _floorObjects.pop_back();
    if (!floor) return;
    if (!anim) {
        engine::Destroy(floor.Get());
        return;
    }
    engine::TweenScale(floor->transform(), 0.0f, kFloorTween).SetEase(engine::Ease::InBack).OnComplete([floor] {
        if (floor) engine::Destroy(floor.Get());
    });
}

}  // namespace idle::items
