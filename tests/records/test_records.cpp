// The saved game and layout records: constructor defaults, the new game, layout completion.
#include <gtest/gtest.h>

#include "engine/DateTime.h"
#include "records/BoosterData.h"
#include "records/GameData.h"
#include "records/LevelData.h"

namespace {

// Checks the plain data behind a saved game: stored enumeration integers, constructor defaults,
// the filling of a layout's free cells, deep copies and the packed booster time. The tests build
// their own records, so nothing passes from one to the next and their order is free. The layout
// tests follow a level through its steps: construct it with a size, add the real objects, then
// populate, which appends fillers behind the entries already there.
TEST(Records, EnumerationValuesAreTheStoredIntegers) {
    EXPECT_EQ(static_cast<int>(ActionType::CustomerActorRequest), 1);
    EXPECT_EQ(static_cast<int>(ActionType::EmployeeSupply), 5);
    EXPECT_EQ(static_cast<int>(ActionType::EmployeePackagingActionNode), 11);
    EXPECT_EQ(static_cast<int>(ActionType::CustomerActorQueue), 12);
    EXPECT_EQ(static_cast<int>(GridObjectType::CustomerEnter), 3);
    EXPECT_EQ(static_cast<int>(GridObjectType::CustomerExit), 4);
    EXPECT_EQ(static_cast<int>(Direction::Right), 1);
    EXPECT_EQ(static_cast<int>(Direction::Left), 3);
    // Down, not Up, is the zero angle. Left is stored as 3 and turns 270 degrees, which is 3 * 90.
    EXPECT_EQ(DirectionDegrees(Direction::Up), 180.0f);
    EXPECT_EQ(DirectionDegrees(Direction::Down), 0.0f);
    EXPECT_EQ(DirectionDegrees(Direction::Left), 270.0f);
}

TEST(Records, CreateDefaultIsLevelZeroWithOneEmptyTower) {
    const GameData data = GameData::CreateDefault();
    EXPECT_EQ(data.levelNo, 0);
    EXPECT_FALSE(data.isLevelStarted);
    EXPECT_EQ(data.levelData, nullptr);
    ASSERT_EQ(data.towerData.size(), 1u);
    // Fatal, because the next line dereferences the tower. A plain GameData holds no tower and
    // answers null, as the last two checks show.
    ASSERT_NE(data.FirstTower(), nullptr);
    EXPECT_EQ(data.FirstTower()->FloorCount(), 0);
    EXPECT_TRUE(GameData().towerData.empty());
    EXPECT_EQ(GameData().FirstTower(), nullptr);
}

TEST(Records, ConstructorDefaults) {
    const FloorData floor;
    EXPECT_FALSE(floor.floorConfigId.has_value());
    EXPECT_FALSE(floor.managerPurchased);
    EXPECT_EQ(floor.productLevels, (std::vector<int>{0, 0}));
    EXPECT_TRUE(floor.purchasedUpgrades.empty());
    EXPECT_EQ(FloorData("burger").floorConfigId, "burger");

    const GridObjectData blank;
    EXPECT_FALSE(blank.isWalkable);
    EXPECT_FALSE(blank.prefabName.has_value());
    EXPECT_FALSE(blank.HasPrefab());
    EXPECT_EQ(blank.itemWidth, 0);

    const GridObjectData filler(3, 4, 2, 5);
    EXPECT_EQ(filler.col, 3);
    EXPECT_EQ(filler.row, 4);
    EXPECT_EQ(filler.itemWidth, 2);
    EXPECT_EQ(filler.itemHeight, 5);
    EXPECT_TRUE(filler.isWalkable);
    EXPECT_FALSE(filler.isActive);
    EXPECT_EQ(filler.rotation, Direction::Up);
    EXPECT_EQ(filler.gridObjectType, GridObjectType::GridObject);
    // The optional holds a value here but none in the default-constructed entry, yet HasPrefab is
    // false for both. So has_value alone does not tell whether an entry has a prefab.
    EXPECT_EQ(filler.prefabName, std::optional<std::string>(""));
    EXPECT_FALSE(filler.HasPrefab());

    const ActionNodeData node(-1, 2);
    EXPECT_EQ(node.offsetX, -1);
    EXPECT_EQ(node.offsetY, 2);
    EXPECT_EQ(node.actionType, ActionType::Empty);
    EXPECT_FALSE(node.productDefinitionName.has_value());

    const LevelData level(6, 7, std::make_unique<FloorData>("x"));
    EXPECT_EQ(level.width, 6);
    EXPECT_EQ(level.height, 7);
    EXPECT_TRUE(level.gridObjects.empty());
    // The game data is held through a base pointer; the cast proves that the object behind it is
    // still a FloorData.
    EXPECT_NE(dynamic_cast<const FloorData*>(level.gameData.get()), nullptr);
}

TEST(Records, PopulateInactiveGridObjectsFillsFreeCellsRowByRow) {
    LevelData level(2, 2);
    GridObjectData desk(1, 0, 1, 1);
    desk.prefabName = "Desk";
    level.gridObjects.push_back(desk);

    level.PopulateInactiveGridObjects();

    ASSERT_EQ(level.gridObjects.size(), 4u);
    EXPECT_EQ(level.gridObjects[0], desk);
    // The column runs fastest: row 0 gives (0,0) and skips (1,0) under the desk, then row 1 gives
    // (0,1) and (1,1).
    const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const GridObjectData& e = level.gridObjects[i + 1];
        EXPECT_EQ(e, GridObjectData(expected[i].first, expected[i].second, 1, 1)) << "entry " << i + 1;
        EXPECT_TRUE(e.isWalkable);
        EXPECT_FALSE(e.isActive);
        EXPECT_EQ(e.prefabName, std::optional<std::string>(""));
    }

    level.PopulateInactiveGridObjects();  // complete already: nothing more
    EXPECT_EQ(level.gridObjects.size(), 4u);
}

TEST(Records, PopulateInactiveGridObjectsIgnoresEntriesOutsideTheGrid) {
    LevelData level(1, 2);
    // Column 5 and row -1 both lie off the 1 x 2 grid. The two entries are kept but cover no cell,
    // so both cells still get a filler: 2 + 2 = 4.
    level.gridObjects.emplace_back(5, 0, 1, 1);
    level.gridObjects.emplace_back(0, -1, 1, 1);
    level.PopulateInactiveGridObjects();
    ASSERT_EQ(level.gridObjects.size(), 4u);
    EXPECT_EQ(level.gridObjects[2], GridObjectData(0, 0, 1, 1));
    EXPECT_EQ(level.gridObjects[3], GridObjectData(0, 1, 1, 1));

    // With a width of 0 there are no cells, whatever the height, so nothing is appended.
    LevelData empty(0, 3);
    empty.PopulateInactiveGridObjects();
    EXPECT_TRUE(empty.gridObjects.empty());
}

TEST(Records, LevelDataCopiesItsGameDataByValue) {
    LevelData original(1, 1, std::make_unique<FloorData>("a"));
    LevelData copy = original;
    // The copy must own a FloorData of its own: writing 7 through a shared object would show up in
    // the original, which has to stay at 0.
    static_cast<FloorData&>(*copy.gameData).productLevels[0] = 7;
    EXPECT_EQ(static_cast<const FloorData&>(*original.gameData).productLevels[0], 0);
    EXPECT_EQ(static_cast<const FloorData&>(*copy.gameData).floorConfigId, "a");

    LevelData assigned(9, 9);
    assigned = original;
    EXPECT_EQ(assigned.width, 1);
    // Assignment replaces a missing game data with a clone. The differing pointers show that the
    // two levels do not share one object.
    ASSERT_NE(assigned.gameData, nullptr);
    EXPECT_NE(assigned.gameData.get(), original.gameData.get());
}

TEST(Records, BoosterEndTimeTravelsThroughThePackedForm) {
    BoosterData booster;
    EXPECT_TRUE(booster.metadata.empty());
    const auto end = engine::DateTime::FromYMDHMS(2024, 5, 6, 7, 8, 9, engine::DateTimeKind::Utc);
    booster.SetEndTime(end);
    EXPECT_EQ(booster.endTimestamp, end.ToBinary());
    EXPECT_EQ(booster.EndTime(), end);
    // The kind is checked on its own, so a round trip that kept the time but lost the Utc mark
    // fails here.
    EXPECT_EQ(booster.EndTime().Kind(), engine::DateTimeKind::Utc);
}

}  // namespace
