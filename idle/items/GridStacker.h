#pragma once
// Goods laid out in layers of a rectangular grid: a layer fills row by row along local x, rows
// advance along local z and layers rise by the cell height. Every incoming item flies to its own
// fixed target (so later arrivals do not chase a moving cursor), and with a floor template one floor
// object (a tray, a shelf board) stands under every started layer.
//
// The cell size follows the stacking size of the most recently added item. A grid of 0 columns or
// rows lays its items out as a plain stack, cursor included, and has no floor objects.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

#include "engine/Prefab.h"
#include "idle/items/StackVisualizer.h"

namespace idle::items {

class GridStacker : public StackVisualizer {
public:
    // Set by the template.
    glm::ivec2 _gridSize{1, 1};  // x: columns, y: rows of one layer
    glm::vec3 _gridElementSize{1.0f};
    glm::vec3 _gridElementPivot{0.5f, 0.0f, 0.5f};
    glm::vec3 _floorObjOffset{0.0f};
    engine::PrefabPtr _floorObjTemplate;  // optional

    void SetGridSize(int x, int y) { _gridSize = {x, y}; }
    void SetCellSize(glm::vec3 size) { _gridElementSize = size; }
    void SetCellSize(float x, float y, float z) { _gridElementSize = {x, y, z}; }

    // origin + (x, y, z) cells - the pivot's share of one cell, component by component.
    static glm::vec3 GridIndex2World(int x, int y, int z, glm::vec3 origin, glm::vec3 cellSize, glm::vec3 cellPivot);

    using StackVisualizer::AddItem;
    void AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                 Callback animFinishCb = {}) override;
    void UpdateCursor() override;

    std::size_t FloorObjectCount() const { return _floorObjects.size(); }
    const std::vector<engine::Ref<engine::GameObject>>& FloorObjects() const { return _floorObjects; }

protected:
    void OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* targetTransform) override;
    engine::Transform* ReserveNextItemDestination() override;
    // Never rests: it keeps its floor objects in step with the pile.
    void Update() override;

private:
    // Lays out the landed items, takes a speed sample and keeps the floor objects.
    void UpdateStack();
    bool IsGrid() const { return _gridSize.x * _gridSize.y > 0; }
    bool UseFloorObject() const { return static_cast<bool>(_floorObjTemplate); }
    int RequiredFloorObjCount() const;
    void CalculateOffset();
    glm::vec3 localItemOffset(int index) const;
    void AddFloor(bool anim);
    void RemoveFloor(bool anim);

    glm::vec3 _gridOffset{0.0f};
    std::vector<engine::Ref<engine::GameObject>> _floorObjects;
};

}  // namespace idle::items
