// `tower sim`: the game headless and fast, as designers, tests and benchmarks drive it. Prints one
// JSON report on stdout (and into --report FILE).
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "content/DesignerData.h"
#include "content/Simulation.h"
#include "engine/Preferences.h"

namespace app {
namespace {

struct SimArgs {
    double seconds = 600;
    std::uint32_t seed = 1;
    std::string profile;
    bool autoplay = false;
    std::string report;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "tower sim: %s\n", message.c_str());
    return 1;
}

// A profile for one run when none is given, removed (with its journal files) afterwards.
class TemporaryProfile {
public:
    TemporaryProfile() {
        namespace fs = std::filesystem;
        const auto dir = fs::temp_directory_path();
        for (int i = 0; i < 1000 && path_.empty(); ++i) {
            auto candidate = dir / ("tower-sim-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".db");
            if (!fs::exists(candidate)) path_ = candidate.string();
        }
    }
    ~TemporaryProfile() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + suffix, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int RunSimulationCommand(const SimulationRequest& request, std::string* reportText) {
    std::unique_ptr<TemporaryProfile> temporary;
    std::string profile = request.profile;
    if (profile.empty()) {
        temporary = std::make_unique<TemporaryProfile>();
        profile = temporary->path();
    }

    std::unique_ptr<engine::PreferencesStore> store;
    try {
        store = engine::PreferencesStore::Open(profile);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    content::SimulationOptions options;
    options.seconds = request.seconds;
    options.seed = request.seed;
    options.autoplay = request.autoplay;
    options.onFrame = request.onFrame;
    nlohmann::ordered_json report;
    try {
        report = content::RunSimulation(options, *store);
    } catch (const content::DesignerDataError& e) {
        return Fail(std::string("the game's designer data is broken:\n") + e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    const std::string text = report.dump(2);
    if (reportText) *reportText = text;
    return 0;
}

Action AddSimCommand(CLI::App& parent) {
    auto args = std::make_shared<SimArgs>();
    auto* sim = parent.add_subcommand("sim", "run the game headless and print a JSON report");
    sim->add_option("--seconds", args->seconds, "simulated seconds (default 600)")->check(CLI::PositiveNumber);
    sim->add_option("--seed", args->seed, "random seed (default 1)");
    sim->add_option("--profile", args->profile, "preferences store to play from (created when missing)");
    sim->add_flag("--autoplay", args->autoplay, "let a player buy, level, hire and tap");
    sim->add_option("--report", args->report, "also write the report to this file");
    return [sim, args]() -> int {
        if (!sim->parsed()) return -1;
        SimulationRequest request{args->seconds, args->seed, args->profile, args->autoplay, {}};
        std::string text;
        const int rc = RunSimulationCommand(request, &text);
        if (rc != 0) return rc;
        std::cout << text << '\n';
        if (!args->report.empty()) {
            std::ofstream out(args->report, std::ios::trunc);
            out << text << '\n';
            if (!out) return Fail("could not write the report to " + args->report);
        }
        return 0;
    };
}

}  // namespace app
