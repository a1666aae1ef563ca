// The game as a phone starts it, from the "Splash" scene: the core, the consent popup answered
// through its button by the headless player, the game scene brought in behind the logo.
#include <gtest/gtest.h>

#include "testkit/AssetsCopy.h"
#include "sim/Simulation.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "sdk/ConsentInitializer.h"
#include "sdk/KavoCore.h"

namespace {

TEST(Startup, TheSimulationStartsAtTheSplashAndAcceptsTheConsentPopupThroughItsButton) {
    testsupport::AssetsCopy assets(engine::Resources::AssetsRoot());
    assets.Patch("KavoConfigs/AppConfiguration.json", R"([{"op": "replace", "path": "/showPrePermissionPopup", "value": true}])");
    engine::AssetsRootScope scope(assets.Root());
    auto store = engine::PreferencesStore::Open(":memory:");

    content::SimulationOptions options;
    options.seconds = 20;
    options.autoplay = true;
    double gameAt = -1;
    bool coreSurvives = true;
    options.onSecond = [&](double t) {
        if (gameAt < 0 && Lazy::gameManager) gameAt = t;
        coreSurvives = coreSurvives && kavo::KavoCore::Instance();
    };
    const auto report = content::RunSimulation(options, *store);
    engine::Resources::ClearCache();

    EXPECT_EQ(store->GetInt(kavo::ConsentInitializer::PrePopupAcceptKey, -1), 1);
    EXPECT_EQ(store->GetInt(kavo::ConsentInitializer::PrePopupShowCountKey), 1);
    EXPECT_TRUE(coreSurvives);
    // Splash (2 s) plus the moment the popup held it; then the game runs and the player plays.
    EXPECT_GE(gameAt, 3.0);
    EXPECT_LE(gameAt, 4.0);
    EXPECT_EQ(report["simulated_seconds"], 20.0);  // the splash counts in the run's time
    EXPECT_EQ(report["floors"], 1);
    EXPECT_EQ(report["log_errors"], 0);
    for (const char* id : {"NewSession", "retention_0", "SessionTimeQuit"}) EXPECT_EQ(report["events"][id], 1) << id;
    EXPECT_EQ(store->GetInt(kavo::KavoCore::SessionCountKey), 1);
    EXPECT_NEAR(store->GetFloat(kavo::KavoCore::SessionTimeKey), 20.0, 0.05);
}

}  // namespace
