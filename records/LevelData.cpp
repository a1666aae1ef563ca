/*
 * Builds and copies floor layouts and fills their empty cells. Copies are deep: the game-specific
 * data goes through Clone, so two layouts never share it.
 */
#include "records/LevelData.h"

#include <cstddef>

// The empty prefab name creates nothing, just as null does, but the two compare as different.
GridObjectData::GridObjectData(int col, int row, int itemWidth, int itemHeight)
    : col(col), row(row), itemHeight(itemHeight), itemWidth(itemWidth), isWalkable(true), prefabName("") {}

LevelData::LevelData(int width, int height, std::unique_ptr<GameSpecificLevelData> data)
    : width(width), height(height), gameData(std::move(data)) {}

LevelData::LevelData(const LevelData& other)
    : width(other.width),
      height(other.height),
      gridObjects(other.gridObjects),
      gameData(other.gameData ? other.gameData->Clone() : nullptr) {}

LevelData& LevelData::operator=(const LevelData& other) {
    if (this != &other) {
        // Copying first means that a throwing Clone or allocation leaves this layout unchanged;
        // the move after it cannot throw.
        LevelData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LevelData::~LevelData() = default;

void LevelData::PopulateInactiveGridObjects() {
    if (width <= 0 || height <= 0) return;
    // One mark per cell, filled from the entries present before any are appended; entries outside
    // the grid occupy nothing inside it.
    const auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Cells are numbered row by row: with width 3, row 1 and column 2 give 1 * 3 + 2 = 5.
    std::vector<bool> occupied(cells, false);
    // An entry marks its own cell only, whatever its itemWidth and itemHeight.
    for (const GridObjectData& entry : gridObjects) {
        if (entry.col >= 0 && entry.col < width && entry.row >= 0 && entry.row < height)
            occupied[static_cast<std::size_t>(entry.row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(entry.col)] = true;
    }
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            if (!occupied[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)])
                gridObjects.emplace_back(col, row, 1, 1);
        }
    }
}
