#include "sim/Simulation.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "sim/GameScene.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/HugePageHeap.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "sim/ScreenHands.h"
#include "game/AwayEarnings.h"
#include "sim/Autoplayer.h"
#include "game/BoosterService.h"
#include "records/CurrentGame.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "game/Floor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "engine/ui/Button.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/ConsentInitializer.h"
#include "sdk/KavoCore.h"
#include "sdk/PrePermissionPopup.h"

namespace content {
namespace {

using nlohmann::ordered_json;

// Whole frames for `seconds`, rounding to the nearest frame so that 600 s are exactly 36000.
std::uint64_t FrameCount(double seconds, double frame) { return static_cast<std::uint64_t>(std::llround(seconds / frame)); }

ordered_json Sample(double t, const GameManager* gm) {
    ordered_json s;
    s["t"] = t;
    s["money"] = CurrentGame::money();
    s["earned"] = gm ? gm->stats.earned : 0.0;
    s["floors"] = gm && gm->currentTower ? gm->currentTower->FloorCount() : 0;
    return s;
}

// The player at the start: the consent popup, when the configuration lets it show, is accepted
// through its button as soon as it answers. True once the consent module has finished.
bool AnswerConsent() {
    if (!kavo::KavoCore::Instance()) return true;
    if (kavo::KavoCore::IsModuleFinalized(kavo::KavoModuleKey::ConsentInitializer)) return true;
    auto* consent = dynamic_cast<kavo::ConsentInitializer*>(kavo::KavoCore::ConsentManager());
    if (!consent) return true;
    kavo::PrePermissionPopup* popup = consent->Popup();
    if (popup && popup->IsAnswerable()) popup->YesButton()->Click();
    return false;
}

// The moment the run starts: as --away asks, else now (or the last save, when a run before this one
// ended later than now).
engine::DateTime StartMoment(const SimulationOptions& options) {
    const engine::DateTime now = engine::Clock::UtcNow();
    const auto record = AwayRecord::Load();
    if (!record || !record->savedAtUtc) return now;
    if (options.awaySeconds) return record->savedAtUtc->AddSeconds(*options.awaySeconds);
    return std::max(now, *record->savedAtUtc);
}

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
    // The run's store is the process-wide one until it returns or throws.
    engine::PlayerPrefsScope prefs(&store);
    engine::Random::InitState(options.seed);
    kavo::AnalyticsTally::Reset();
    engine::Log::ResetCounts();
    // Headless runs print warnings and errors only (every line is still counted); TOWER_LOG=info
    // shows the game's whole log.
    const char* verbosity = std::getenv("TOWER_LOG");
    const bool verbose = verbosity && std::string_view(verbosity) == "info";
    engine::Log::SetMinimumLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    ResetGameRegistries();

    ordered_json result;
    const auto wallStart = std::chrono::steady_clock::now();
    ordered_json timeline = ordered_json::array();
    std::uint64_t frames = 0;
    {
        engine::Engine engine;
        // The game's "now" runs on simulated time from the moment the run starts: a booster of an
        // hour ends after a simulated hour, and what is stored reads as a phone would leave it.
        // The run starts as --away asks, or now (at the last save when that is later).
        const engine::DateTime started = StartMoment(options);
        struct ClockBack {
            std::function<engine::DateTime()> previous;
            ~ClockBack() { engine::Clock::SetSource(std::move(previous)); }
        } clockBack{engine::Clock::SetSource([&engine, started] { return started.AddSeconds(engine.time().unscaledTime); })};
        RegisterGameContent(engine);
        engine.LoadScene(kSplashSceneName);

        // The autoplayer plays through the screens, as a player does.
        ScreenHands hands;
        std::unique_ptr<Autoplayer> player;
        if (options.autoplay) player = std::make_unique<Autoplayer>(&hands);

        const std::uint64_t total = FrameCount(options.seconds, options.frameSeconds);
        const std::uint64_t perSecond = FrameCount(1.0, options.frameSeconds);
        const std::uint64_t perSample = FrameCount(options.sampleEvery, options.frameSeconds);
        if (options.onFrame) options.onFrame(engine, 0, total);
        bool consentDone = false;
        // A long run keeps its heap on huge pages, tended once a second of wall time as it grows
        // (TOWER_SMALL_PAGES=1 leaves it on small ones, to see what that costs).
        engine::HugePageHeap heap;
        const bool tendHeap = !std::getenv("TOWER_SMALL_PAGES");
        auto heapTended = wallStart;
        for (frames = 0; frames < total;) {
            engine.Step(options.frameSeconds);
            if (!consentDone) consentDone = AnswerConsent();
            ++frames;
            if (options.onFrame) options.onFrame(engine, frames, total);
            const double t = static_cast<double>(frames) * options.frameSeconds;
            if (player) player->Frame();
            if (perSecond && frames % perSecond == 0) {
                if (player) player->Act();
                if (options.onSecond) options.onSecond(t);
                if (tendHeap) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - heapTended >= std::chrono::seconds(1)) {
                        heap.Tend();
                        heapTended = now;
                    }
                }
            }
            if (perSample && frames % perSample == 0) timeline.push_back(Sample(t, Lazy::gameManager));
        }
        // A phone's quit: the game saves.
        engine.Quit();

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
        ordered_json activations = ordered_json::object();
        if (gm && gm->boosters)
            for (const auto& [id, count] : gm->boosters->Activations()) activations[id] = count;
        report["booster_activations"] = activations;
        report["away_seconds"] = gm ? gm->away.MeasuredSeconds() : 0.0;
        report["away_earned"] = gm ? gm->stats.awayEarned : 0.0;
        report["events"] = EventCounts();
        report["timeline"] = timeline;
        report["log_errors"] = engine::Log::Count(engine::LogLevel::Error);
        if (player) {
            const AutoplayCounts& c = player->Counts();
            report["autoplay"] = {{"floors_bought", c.floorsBought},
                                  {"levels_bought", c.levelsBought},
                                  {"managers_hired", c.managersHired},
                                  {"upgrades_bought", c.upgradesBought},
                                  {"tips_tapped", c.tipsTapped}};
        }
        result = std::move(report);
    }
    // The engine is gone with every object of the game: now the registries can start afresh.
    ResetGameRegistries();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    return result;
}

}  // namespace content
