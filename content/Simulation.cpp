/*
 * Plays the game without real-time pacing for a set number of fixed-length frames and returns a
 * JSON report of the outcome. Global state (preferences store, random seed, tallies, log level,
 * registries) is prepared first, then an engine lives in an inner block while frames are stepped
 * and samples taken. The report is built after the quit but before the engine is destroyed,
 * because it reads live game objects. Only then are the registries, store and log level reset.
 */
#include "content/Simulation.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "content/GameScene.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "game/Autoplayer.h"
#include "game/CurrentGame.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "game/Floor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "sdk/AnalyticsTally.h"

namespace content {
namespace {

using nlohmann::ordered_json;

// Whole frames for `seconds`, rounding to the nearest frame so that 600 s are exactly 36000.
std::uint64_t FrameCount(double seconds, double frame) {
    // The quotient may land just under a whole number, and plain truncation would then lose a
    // frame. `frame` must be above zero; a span shorter than half a frame gives 0.
    return static_cast<std::uint64_t>(std::llround(seconds / frame));
}

// Without a game manager or tower the figures fall back to 0, so each sample has the same keys.
ordered_json Sample(double t, const GameManager* gm) {
    ordered_json s;
    s["t"] = t;
    s["money"] = CurrentGame::money();
    s["earned"] = gm ? gm->stats.earned : 0.0;
    s["floors"] = gm && gm->currentTower ? gm->currentTower->FloorCount() : 0;
    return s;
}

// Ids found in both channels are summed: 2 in one and 3 in the other give 5. A new id starts as a
// JSON null, hence the number check.
ordered_json EventCounts() {
    ordered_json events = ordered_json::object();
    for (auto channel : {kavo::AnalyticsChannel::Manager, kavo::AnalyticsChannel::Publisher})
        for (const auto& [id, count] : kavo::AnalyticsTally::Counts(channel)) {
            auto& slot = events[id];
            slot = (slot.is_number() ? slot.get<std::size_t>() : 0) + count;
        }
    return events;
}

}  // namespace

ordered_json RunSimulation(const SimulationOptions& options, engine::PreferencesStore& store) {
    // Installed before the engine exists, so the game loads from this store; it must outlive the
    // call.
    engine::PlayerPrefs::SetStore(&store);
    engine::Random::InitState(options.seed);
    kavo::AnalyticsTally::Reset();
    engine::Log::ResetCounts();
    // Headless runs print warnings and errors only (every line is still counted); TOWER_LOG=info
    // shows the game's whole log.
    const char* verbosity = std::getenv("TOWER_LOG");
    // The null test comes first because a string_view must not be built from a null pointer.
    const bool verbose = verbosity && std::string_view(verbosity) == "info";
    engine::Log::SetMinimumLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    ResetGameRegistries();

    ordered_json result;
    const auto wallStart = std::chrono::steady_clock::now();
    ordered_json timeline = ordered_json::array();
    std::uint64_t frames = 0;
    {
        engine::Engine engine;
        RegisterGameContent(engine);
        engine.LoadScene("Game");

        // Declared after the engine, so it is destroyed before it.
        std::unique_ptr<Autoplayer> player;
        if (options.autoplay) player = std::make_unique<Autoplayer>();

        const std::uint64_t total = FrameCount(options.seconds, options.frameSeconds);
        // With frames of 0.02 s this is 50. It can be 0 for very long frames, so the loop tests it
        // before taking the remainder.
        const std::uint64_t perSecond = FrameCount(1.0, options.frameSeconds);
        const std::uint64_t perSample = FrameCount(options.sampleEvery, options.frameSeconds);
        if (options.onFrame) options.onFrame(engine, 0, total);
        for (frames = 0; frames < total;) {
            engine.Step(options.frameSeconds);
            ++frames;
            if (options.onFrame) options.onFrame(engine, frames, total);
            // Multiplying the frame count avoids the rounding error that repeated adding would
            // build up.
            const double t = static_cast<double>(frames) * options.frameSeconds;
            if (perSecond && frames % perSecond == 0) {
                // Acting before the sample below means that a sample on the same frame already
                // shows this second's purchases.
                if (player) player->Act();
                if (options.onSecond) options.onSecond(t);
            }
            if (perSample && frames % perSample == 0) timeline.push_back(Sample(t, Lazy::gameManager));
        }
        // A phone's quit: the game saves.
        engine.Quit();

        // Covers engine start, scene loading and the quit as well as the frames.
        const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double simulated = static_cast<double>(frames) * options.frameSeconds;
        const GameManager* gm = Lazy::gameManager;
        const Tower* tower = gm ? gm->currentTower.Get() : nullptr;

        ordered_json report;
        report["simulated_seconds"] = simulated;
        report["frames"] = frames;
        report["wall_seconds"] = wall;
        report["speedup"] = wall > 0 ? simulated / wall : 0.0;
        report["money"] = CurrentGame::money();
        report["earned"] = gm ? gm->stats.earned : 0.0;
        report["sales"] = gm ? gm->stats.sales : 0;
        report["tips_collected"] = gm ? gm->stats.tipsCollected : 0;
        report["floors"] = tower ? tower->FloorCount() : 0;
        // The three arrays run in parallel: index i is the same floor in each. A floor without a
        // config id adds null to keep them aligned.
        ordered_json ids = ordered_json::array(), levels = ordered_json::array(), managers = ordered_json::array();
        std::size_t upgrades = 0;
        if (gm && gm->currentGameData.FirstTower()) {
            for (const auto& floor : gm->currentGameData.FirstTower()->floorData) {
                ids.push_back(floor->floorConfigId ? ordered_json(*floor->floorConfigId) : ordered_json(nullptr));
                levels.push_back(floor->productLevels);
                managers.push_back(floor->managerPurchased);
                upgrades += floor->purchasedUpgrades.size();
            }
        }
        report["floor_ids"] = ids;
        report["product_levels"] = levels;
        report["managers"] = managers;
        report["upgrades_bought"] = upgrades;
        report["events"] = EventCounts();
        report["timeline"] = timeline;
        report["log_errors"] = engine::Log::Count(engine::LogLevel::Error);
        if (player) {
            const AutoplayCounts& c = player->Counts();
            report["autoplay"] = {{"floors_bought", c.floorsBought}, {"levels_bought", c.levelsBought},
                                  {"managers_hired", c.managersHired}, {"upgrades_bought", c.upgradesBought},
                                  {"tips_tapped", c.tipsTapped}};
        }
        // Moved to the outer variable, since the report dies with this block.
        result = std::move(report);
    }
    // The engine is gone with every object of the game: now the registries can start afresh.
    ResetGameRegistries();
    // Cleared only now, so the store was still in place for the save on quit and the engine's
    // destruction.
    engine::PlayerPrefs::SetStore(nullptr);
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    return result;
}

}  // namespace content
