#pragma once
// The saved game: the player's level, the layout placed at the start of a new game, and the
// towers with their purchased floors. The game manager owns the one GameData of a run and the
// tower, play fields and popups change it in place; its text form lives in records/RecordText.h.
//
// Towers and floors are held by shared_ptr because the objects built from them (the tower, each
// floor's play field) keep referring to their record while floors are appended to the list.
// Entries are never null.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/LevelData.h"

// One purchased floor; also the game-specific data a layout may carry.
class FloorData final : public GameSpecificLevelData {
public:
    std::optional<std::string> floorConfigId;  // the floor configuration chosen at purchase
    bool managerPurchased = false;
    // Level of each product line, by the product's position in the floor configuration. A floor
    // configuration lists at most as many products as there are entries (2 for every new floor).
    std::vector<int> productLevels{0, 0};
    std::vector<std::string> purchasedUpgrades;  // upgrade template ids, in purchase order

    FloorData() = default;
    explicit FloorData(std::string floorId) : floorConfigId(std::move(floorId)) {}
    FloorData(const FloorData&) = default;
    FloorData& operator=(const FloorData&) = default;

    void PreSaveData() override {}
    void PostLoadData() override {}
    std::unique_ptr<GameSpecificLevelData> Clone() const override { return std::make_unique<FloorData>(*this); }

    bool operator==(const FloorData& o) const {
        return floorConfigId == o.floorConfigId && managerPurchased == o.managerPurchased && productLevels == o.productLevels &&
               purchasedUpgrades == o.purchasedUpgrades;
    }
};

// One tower: its floors from the ground up (the index is the floor index).
class TowerData {
public:
    std::vector<std::shared_ptr<FloorData>> floorData;

    int FloorCount() const { return static_cast<int>(floorData.size()); }
};

class GameData {
public:
    int levelNo = 0;              // the player level; raised by the next-level button
    bool isLevelStarted = false;  // carried, nothing reads it
    // The layout placed here when a new game is created; written with every save, never read back.
    std::shared_ptr<const LevelData> levelData;
    std::vector<std::shared_ptr<TowerData>> towerData;  // the game uses the first entry only

    GameData() = default;
    // One saved game per run: copies would share its towers and floors, so only moves are allowed.
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;
    GameData(GameData&&) noexcept = default;
    GameData& operator=(GameData&&) noexcept = default;

    // Level 0, not started, no layout, one tower without floors.
    static GameData CreateDefault();

    // The first tower, or null when the saved game has none.
    TowerData* FirstTower() const { return towerData.empty() ? nullptr : towerData.front().get(); }
};
