#pragma once
// Subcommands of the `tower` executable. Each registers its options on the CLI11 app and returns
// the action to run once the command line has been parsed (the exit code is the action's result).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace CLI {
class App;
}
namespace engine {
class Engine;
}

namespace app {

using Action = std::function<int()>;

Action AddPrefsCommand(CLI::App& parent);
Action AddValidateCommand(CLI::App& parent);
Action AddSimCommand(CLI::App& parent);
Action AddPlayCommand(CLI::App& parent);

// One headless session (what `tower sim` and `tower play` without a window run).
struct SimulationRequest {
    double seconds = 600;
    std::uint32_t seed = 1;
    std::string profile;  // empty: a temporary profile
    bool autoplay = false;
    bool progress = false;       // a progress line on stderr (when it is a terminal) for a long run
    std::optional<double> away;  // --away: seconds since the profile's last save
    // Handed to the run: see content::SimulationOptions::onFrame.
    std::function<void(engine::Engine&, std::uint64_t, std::uint64_t)> onFrame;
};
// Runs it; on success the report's JSON text is stored in `reportText`. Returns the exit code
// (1 with a message on stderr when the store cannot be opened or the assets are broken).
int RunSimulationCommand(const SimulationRequest& request, std::string* reportText);

}  // namespace app
