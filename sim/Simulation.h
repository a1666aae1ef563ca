#pragma once
// Headless play: the whole game, started as a phone would start it, stepped with fixed 1/60 s
// frames as fast as the machine allows, then quit (so that it saves) and summarised as a JSON
// report. `tower sim`, `tower play` without a window, the tests and the benchmarks all run the
// game through here.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {
class Engine;
class PreferencesStore;
}  // namespace engine

namespace content {

struct SimulationOptions {
    double seconds = 600;    // simulated seconds to run
    std::uint32_t seed = 1;  // seed of the engine's global random generator
    bool autoplay = false;   // a player who buys, levels, hires and taps
    double frameSeconds = 1.0 / 60.0;
    double sampleEvery = 60;  // simulated seconds between timeline samples
    // Starts the run as if the player had been away that long since the profile's last save
    // (below zero: the clock moved back). Unset: the run starts now, or at the last save when that
    // is later. Either way the game's clock then runs with the simulated time.
    std::optional<double> awaySeconds;
    // Called once per simulated second with the simulated time (tests use it to look inside).
    std::function<void(double)> onSecond;
    // Called once before the first frame (frame 0) and after every frame with the frame's number
    // and the run's total (the screenshot mode draws the last frames with it).
    std::function<void(engine::Engine&, std::uint64_t frame, std::uint64_t total)> onFrame;
};

// Runs one session against `store` (the profile) and returns the report. Throws what the game's
// start-up throws (broken assets, a store that fails).
nlohmann::ordered_json RunSimulation(const SimulationOptions& options, engine::PreferencesStore& store);

}  // namespace content
