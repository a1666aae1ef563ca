// The pace of the shipped economy, as the autoplayer meets it in a fresh game of seed 1: the
// first minutes open the second product and hire a manager, and the second floor comes between
// two and eight minutes in. Longer horizons (five floors within the hour, floors further and
// further apart, money and income over the first day) are measured with `tower sim` and kept in
// assets/README.md; they cost too much for the suite.
#include <gtest/gtest.h>

#include "sim/Simulation.h"
#include "engine/Preferences.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"

namespace {

TEST(ShippedEconomyPacing, AFreshAutoplayedGameBuysItsSecondFloorBetweenTwoAndEightMinutes) {
    auto store = engine::PreferencesStore::Open(":memory:");
    content::SimulationOptions options;
    options.seconds = 8 * 60;
    options.seed = 1;
    options.autoplay = true;

    double secondFloorAt = -1, secondProductAt = -1, managerAt = -1;
    options.onSecond = [&](double t) {
        const Tower* tower = Lazy::gameManager ? Lazy::gameManager->currentTower.Get() : nullptr;
        const idle::PlayField* ground = tower && tower->FloorCount() > 0 && tower->GetFloor(0) ? tower->GetFloor(0)->Playfield() : nullptr;
        if (!ground) return;
        if (secondProductAt < 0 && ground->GetContainer(1)->Level() > 0) secondProductAt = t;
        if (managerAt < 0 && ground->HasManager()) managerAt = t;
        if (secondFloorAt < 0 && tower->FloorCount() >= 2) secondFloorAt = t;
    };
    const auto report = content::RunSimulation(options, *store);

    ASSERT_GE(secondFloorAt, 0) << "no second floor within eight minutes";
    EXPECT_GE(secondFloorAt, 2 * 60.0);
    // The first shop's second product pays twenty times the first: it opens long before the
    // player saves up for a floor, and so does the manager.
    ASSERT_GE(secondProductAt, 0);
    EXPECT_LT(secondProductAt, 60.0);
    ASSERT_GE(managerAt, 0);
    EXPECT_LT(managerAt, secondFloorAt);
    EXPECT_EQ(report["log_errors"], 0);
}

}  // namespace
