/*
 * Corrects a loaded save in place, from the player level down to single product levels, and
 * collects one message per change. Each step prepares the next: a missing tower is added first, so
 * that the floor pass can rely on a front tower. Messages are built before the value is
 * overwritten, since they quote the old one.
 */
#include "game/SaveRepair.h"

#include <algorithm>

#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Format.h"
#include "economy/MilestoneContainer.h"

namespace {

bool Listed(const FloorDictionary& floors, const std::string& id) {
    const auto& shops = floors.AvailableFloors();
    return std::any_of(shops.begin(), shops.end(), [&](const FloorConfigPtr& shop) { return shop && shop->Id() == id; });
}

// Formats a shop id for a message. Ids of up to 40 characters are shown whole; a longer one is cut
// to 37 plus three dots, so it also takes 40.
std::string Shown(const std::optional<std::string>& id) {
    if (!id) return "null";
    std::string text = *id;
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return "\"" + text + "\"";
}

}  // namespace

std::vector<std::string> RepairSavedGame(GameData& game, const FloorDictionary& floors, const GameProgressionConfig& progression) {
    std::vector<std::string> done;
    if (game.levelNo < 0) {
        done.push_back(engine::Composite("the player level {0} is below 0: it is now 0", game.levelNo));
        game.levelNo = 0;
    }
    if (game.towerData.empty()) {
        done.push_back(engine::Composite("it has no tower: a new tower is started and level {0} is kept", game.levelNo));
        game.towerData.push_back(std::make_shared<TowerData>());
    }
    const auto& milestones = progression.DefaultProductMilestones().Milestones();
    // Takes the last milestone as the highest, so the list must be in ascending order; with no
    // milestones the maximum is 0.
    const int maxLevel = milestones.empty() ? 0 : milestones.back().Level();
    const FloorConfigPtr& firstShop = progression.DefaultFirstFloor();

    TowerData& tower = *game.towerData.front();
    for (std::size_t i = 0; i < tower.floorData.size(); ++i) {
        FloorData& floor = *tower.floorData[i];
        // Without a default first shop there is nothing to put in place, so the saved id stays as
        // it is.
        if (firstShop && (!floor.floorConfigId || !Listed(floors, *floor.floorConfigId))) {
            done.push_back(engine::Composite(
                "floor {0}: the shop {1} is not in the game: the floor is now \"{2}\" with its levels, upgrades and manager", i,
                Shown(floor.floorConfigId), firstShop->Id()));
            floor.floorConfigId = firstShop->Id();
        }
        for (std::size_t p = 0; p < floor.productLevels.size(); ++p) {
            int& level = floor.productLevels[p];
            // With a maximum of 100, a level of 130 becomes 100 and -3 becomes 0, while 57 is kept
            // and adds no message.
            const int kept = std::clamp(level, 0, maxLevel);
            if (kept == level) continue;
            done.push_back(engine::Composite("floor {0}: product {1} at level {2} is now at level {3} (levels run from 0 to {4})", i, p,
                                             level, kept, maxLevel));
            level = kept;
        }
    }
    return done;
}
