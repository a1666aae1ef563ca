// The shipped floor layout, walked with the game's own path finding: every slot that an actor is
// sent to must be reachable from where customers appear and from where each employee starts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/Resources.h"
#include "records/RecordText.h"
#include "idle/GridPathFinding.h"

namespace {

using Cell = std::pair<int, int>;  // (col, row)

struct Layout {
    int width = 0, height = 0;
    const engine::Json* entries = nullptr;
};

Layout ShippedLayout() {
    const engine::Json& json = engine::Resources::LoadJson("Layouts/FloorLayout0");
    return {json.at("width").get<int>(), json.at("height").get<int>(), &json.at("gridObjects")};
}

std::string Text(Cell c) { return "(" + std::to_string(c.first) + "," + std::to_string(c.second) + ")"; }

TEST(FloorLayout, EverySlotIsReachableFromTheEntryAndFromEveryEmployeeStart) {
    const Layout layout = ShippedLayout();
    idle::PathGrid grid(layout.width, layout.height);
    std::vector<Cell> starts;  // the entry cell first, then the employee start cells
    bool haveEntry = false;
    std::vector<std::pair<Cell, std::string>> slots;
    for (const auto& e : *layout.entries) {
        const Cell cell{e.at("col").get<int>(), e.at("row").get<int>()};
        const int kind = e.at("gridObjectType").get<int>();
        if (kind == 0 && grid.Contains(cell.first, cell.second)) grid.SetWalkable(cell.first, cell.second, e.value("isWalkable", false));
        if (kind == 3 && !haveEntry) {
            starts.insert(starts.begin(), cell);
            haveEntry = true;
        }
        if (kind == 1) starts.push_back(cell);
        for (const auto& n : e.at("actionNodes")) {
            const Cell slot{cell.first + n.at("offsetX").get<int>(), cell.second + n.at("offsetY").get<int>()};
            slots.emplace_back(slot,
                               e.at("prefabName").get<std::string>() + " slot of kind " + std::to_string(n.at("actionType").get<int>()));
        }
    }
    ASSERT_TRUE(haveEntry);
    ASSERT_GE(starts.size(), 4u) << "the entry and at least three employee starts";
    ASSERT_GE(slots.size(), 10u);
    // Two actors sent to one cell would stand inside each other (and the desks would share a queue).
    std::set<Cell> slotCells;
    for (const auto& [slot, what] : slots) EXPECT_TRUE(slotCells.insert(slot).second) << what << " at " << Text(slot) << " shares its cell";

    idle::Astar astar(grid);
    for (const Cell& from : starts) {
        ASSERT_TRUE(grid.Contains(from.first, from.second)) << Text(from);
        EXPECT_TRUE(grid.At(from.first, from.second).Walkable()) << "start " << Text(from) << " is blocked";
        for (const auto& [slot, what] : slots) {
            ASSERT_TRUE(grid.Contains(slot.first, slot.second)) << what << " at " << Text(slot) << " lies outside the grid";
            EXPECT_TRUE(grid.At(slot.first, slot.second).Walkable()) << what << " at " << Text(slot) << " is not walkable";
            auto path = astar.FindPath({float(from.first), float(from.second)}, {float(slot.first), float(slot.second)});
            ASSERT_TRUE(path.has_value()) << what << " at " << Text(slot) << " cannot be reached from " << Text(from);
            // The bottom of the stack is the slot itself.
            const auto steps = path->InWalkingOrder();
            EXPECT_EQ(Cell(steps.back().col, steps.back().row), slot);
        }
    }
}

TEST(FloorLayout, HasTheFurnitureAFloorNeeds) {
    const Layout layout = ShippedLayout();
    std::vector<std::multiset<int>> deskSlotKinds;  // per desk
    std::set<int> supplyIndices, tipIndices, deskIndices;
    int desks = 0, managerSpots = 0, tips = 0, employees = 0, walls = 0;
    for (const auto& e : *layout.entries) {
        const std::string prefab = e.at("prefabName").get<std::string>();
        if (e.at("gridObjectType").get<int>() == 1) ++employees;
        if (prefab == "CustomerServiceDesk") {
            ++desks;
            deskIndices.insert(e.at("index").get<int>());
            deskSlotKinds.emplace_back();
            for (const auto& n : e.at("actionNodes")) deskSlotKinds.back().insert(n.at("actionType").get<int>());
        } else if (prefab == "SupplyStation") {
            supplyIndices.insert(e.at("index").get<int>());
            ASSERT_EQ(e.at("actionNodes").size(), 1u);
            EXPECT_EQ(e.at("actionNodes")[0].at("actionType").get<int>(), 5);
        } else if (prefab == "TipSpot") {
            ++tips;
            tipIndices.insert(e.at("index").get<int>());
        } else if (prefab == "ManagerSpot") {
            ++managerSpots;
        } else if (e.at("gridObjectType").get<int>() == 0 && !e.at("isWalkable").get<bool>()) {
            ++walls;
        }
    }
    // Two desks, so that a second employee and busier streets sell more; each desk has a slot of
    // every kind of its own, and its own index for the request bubbles.
    EXPECT_EQ(desks, 2);
    EXPECT_EQ(deskIndices.size(), static_cast<std::size_t>(desks)) << "desk indices must be distinct";
    for (const auto& kinds : deskSlotKinds) {
        EXPECT_EQ(kinds.count(1), 1u);   // request
        EXPECT_GE(kinds.count(12), 3u);  // a visible queue
        EXPECT_EQ(kinds.count(3), 1u);   // greet
        EXPECT_EQ(kinds.count(4), 1u);   // order
        EXPECT_EQ(kinds.count(2), 1u);   // deliver
    }
    EXPECT_EQ(supplyIndices, (std::set<int>{0, 1}));
    EXPECT_GE(tips, 3);
    EXPECT_EQ(tipIndices.size(), static_cast<std::size_t>(tips)) << "tip spot indices must be distinct";
    EXPECT_EQ(managerSpots, 1);
    EXPECT_GE(employees, 3);
    EXPECT_GE(walls, 3);
}

// The template is the very text the game writes for its layout, so that the saved game's copy of
// it and the template agree byte for byte.
TEST(FloorLayout, IsWrittenExactlyAsTheGameWritesLayouts) {
    const std::string text = engine::Resources::LoadText("Layouts/FloorLayout0");
    const LevelData level = ReadLevelData(text, "Layouts/FloorLayout0.json");
    EXPECT_EQ(WriteLevelData(level), text);
    EXPECT_EQ(level.width, 10);
    EXPECT_EQ(level.height, 9);
    EXPECT_EQ(level.gameData, nullptr);
}

}  // namespace
