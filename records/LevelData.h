#pragma once
// One floor layout, as the layout templates and the saved game carry it: a grid size, its entries
// (each with its action slots) and optional game-specific data. Layouts parsed from the templates
// are shared by every floor and read-only; the text form lives in records/RecordText.h.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/GridTypes.h"

// One action slot of a layout entry. A null product name (no member in the text, or null) and an
// empty one both mean "no product".
struct ActionNodeData {
    int offsetX = 0;  // column offset from the entry's cell
    int offsetY = 0;  // row offset from the entry's cell
    ActionType actionType = ActionType::Empty;
    std::optional<std::string> productDefinitionName;

    ActionNodeData() = default;
    ActionNodeData(int offsetX, int offsetY) : offsetX(offsetX), offsetY(offsetY) {}

    bool operator==(const ActionNodeData&) const = default;
};

// One entry of a layout. The parameterless form is what a text entry starts from (so a member the
// text leaves out reads as zero, false or null: a missing "isWalkable" makes the cell
// unwalkable); the sized form is a walkable, inactive filler cell facing Up.
struct GridObjectData {
    int col = 0;
    int row = 0;
    int itemHeight = 0;  // footprint in rows; carried, not interpreted
    int itemWidth = 0;   // footprint in columns; carried, not interpreted
    std::vector<ActionNodeData> actionNodes;
    int index = 0;  // the object's number (orders tip spots)
    Direction rotation = Direction::Up;
    bool isActive = false;  // carried, not interpreted
    bool isWalkable = false;
    std::optional<std::string> prefabName;  // template to create; null or empty creates nothing
    GridObjectType gridObjectType = GridObjectType::GridObject;

    GridObjectData() = default;
    GridObjectData(int col, int row, int itemWidth, int itemHeight);

    // True when the entry names a template to create.
    bool HasPrefab() const { return prefabName && !prefabName->empty(); }

    bool operator==(const GridObjectData&) const = default;
};

// Game-specific data of a layout. The only kind is FloorData (records/GameData.h).
class GameSpecificLevelData {
public:
    virtual ~GameSpecificLevelData() = default;

    virtual void PreSaveData() = 0;
    virtual void PostLoadData() = 0;

    // A copy of the same class, so that layouts copy by value.
    virtual std::unique_ptr<GameSpecificLevelData> Clone() const = 0;

protected:
    GameSpecificLevelData() = default;
    GameSpecificLevelData(const GameSpecificLevelData&) = default;
    GameSpecificLevelData& operator=(const GameSpecificLevelData&) = default;
};

class LevelData {
public:
    int width = 0;
    int height = 0;
    std::vector<GridObjectData> gridObjects;  // in layout order: "first" and "n-th" follow it
    std::unique_ptr<GameSpecificLevelData> gameData;

    LevelData() = default;
    LevelData(int width, int height, std::unique_ptr<GameSpecificLevelData> data = nullptr);
    LevelData(const LevelData& other);
    LevelData& operator=(const LevelData& other);
    LevelData(LevelData&&) noexcept = default;
    LevelData& operator=(LevelData&&) noexcept = default;
    ~LevelData();

    // Completes the layout so that every cell has an entry: row by row, column by column, appends
    // a 1 by 1 filler entry for each cell no entry occupies (by its col and row).
    void PopulateInactiveGridObjects();
};
