/*
 * Run picks a target by name and passes it the input; the target feeds it to the real readers and
 * returns the first broken expectation as text, or an empty string. Refusals of the input are
 * caught inside the targets, while exceptions of other types pass through to the caller. Apart
 * from the shops, loaded once for DesignerData, no state is kept between inputs.
 */
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <memory>

#include "economy/FloorDictionary.h"
#include "economy/ProgressionData.h"
#include "engine/Expression.h"
#include "engine/Json.h"
#include "engine/Resources.h"
#include "records/RecordText.h"
#include "idle/GridPathFinding.h"
#include "economy/ProductRepo.h"
#include "idle/items/StackingConfig.h"
#include "sdk/KavoAppConfiguration.h"

namespace fuzz {
namespace {

// Compares the first writing with the second, not with the input, whose formatting may differ from
// what the writer produces.
std::string RoundTrip(const GameData& game) {
    const std::string text = WriteGameData(game);
    const std::string again = WriteGameData(ReadGameData(text));
    return again == text ? "" : "a written saved game does not read back to the same text";
}

// The shipped shops: the progression configuration is read against them.
const FloorDictionary& ShippedShops() {
    static const std::shared_ptr<const FloorDictionary> shops = [] {
        engine::AssetsRootScope scope(TOWER_ASSETS_DIR);
        try {
            return ProgressionData::Load().floorDictionary;
        } catch (const std::exception&) {
            // An empty dictionary then stays in use for the rest of the process, as the static is
            // initialised only once.
            return std::make_shared<const FloorDictionary>();
        }
    }();
    return *shops;
}

}  // namespace

std::string SavedGameText(std::string_view text) {
    try {
        std::vector<std::string> dropped;
        const GameData salvaged = ReadGameData(text, "game-data", dropped);
        if (const std::string problem = RoundTrip(salvaged); !problem.empty()) return problem;
    } catch (const engine::JsonError&) {
        // Input that even the salvaging form refuses is not tried with the strict one.
        return "";
    }
    try {
        return RoundTrip(ReadGameData(text));
    } catch (const engine::JsonError&) {
        return "";  // only the salvaging form reads it (an unreadable layout)
    }
}

std::string LayoutText(std::string_view text) {
    LevelData level;
    try {
        level = ReadLevelData(text, "layout");
    } catch (const engine::JsonError&) {
        return "";
    }
    const std::string written = WriteLevelData(level);
    // Outside the try on purpose: if the reader refuses text the writer produced, the exception
    // escapes and counts as a finding.
    if (WriteLevelData(ReadLevelData(written, "layout")) != written) return "a written layout does not read back to the same text";
    // Comes before the completion and the path grid, so that their work stays bounded by the side
    // limit.
    if (level.width > kMaxLayoutSide || level.height > kMaxLayoutSide || level.width < 0 || level.height < 0)
        return "a layout beyond the size limit was read";

    LevelData completed = level;
    completed.PopulateInactiveGridObjects();
    // Completion may add at most one object per cell and remove none: a 3 by 2 layout with 4
    // objects must end with 4 to 10.
    if (completed.gridObjects.size() < level.gridObjects.size() ||
        completed.gridObjects.size() > level.gridObjects.size() + std::size_t(level.width) * std::size_t(level.height))
        return "completing the layout added the wrong number of cells";

    idle::PathGrid grid(level.width, level.height);
    // Objects can lie outside the layout, so Contains guards the write.
    for (const GridObjectData& e : level.gridObjects)
        if (e.gridObjectType == GridObjectType::GridObject && grid.Contains(e.col, e.row)) grid.SetWalkable(e.col, e.row, e.isWalkable);
    idle::Astar astar(grid);
    idle::PathStack path;
    int searches = 0;
    for (const GridObjectData& e : level.gridObjects) {
        for (const ActionNodeData& n : e.actionNodes) {
            // At most eight searches per input, which keeps a layout with many action nodes from
            // slowing the run.
            if (searches++ >= 8) return "";
            // The target cell is not checked against the grid, so the search also gets cells
            // outside it.
            const long col = long(e.col) + n.offsetX, row = long(e.row) + n.offsetY;
            (void)astar.FindPath({0.0f, 0.0f}, {float(col), float(row)}, path);
        }
    }
    return "";
}

std::string DesignerData(std::string_view input) {
    if (input.empty()) return "";
    // The cast keeps bytes above 127 from giving a negative value; 'A' (65) picks reader 1.
    const unsigned reader = static_cast<unsigned char>(input.front()) % 4;
    const std::string_view text = input.substr(1);
    engine::AssetsRootScope scope(TOWER_ASSETS_DIR);
    const FloorDictionary& shops = ShippedShops();
    engine::Json json;
    try {
        json = engine::ParseJson(text, "fuzz.json");
    } catch (const engine::JsonError&) {
        return "";
    }
    // The values read are discarded; what matters is that a refusal uses one of the three error
    // types below.
    try {
        switch (reader) {
            case 0: (void)ProgressionData::ReadProgression(json, "fuzz.json", shops); break;
            case 1: (void)idle::ProductRepo::FromJson(json, "fuzz.json", "fuzz"); break;
            case 2: (void)idle::items::StackingConfig::FromJson(json, "fuzz.json"); break;
            case 3: (void)kavo::KavoAppConfiguration::Read(engine::JsonReader(json, "fuzz.json")); break;
        }
    } catch (const ProgressionDataError&) {
    } catch (const engine::JsonError&) {
    } catch (const engine::ResourceError&) {
    }
    return "";
}

std::string Run(std::string_view target, std::string_view input) {
    if (target == "saved_game") return SavedGameText(input);
    if (target == "layout") return LayoutText(input);
    if (target == "designer_data") return DesignerData(input);
    // An unknown name is reported as a problem, so a misspelt target cannot pass as a success.
    return "no fuzz target \"" + std::string(target) + "\"";
}

}  // namespace fuzz
