// `tower sim`: the game headless and fast, as designers, tests and benchmarks drive it. Prints one
// JSON report on stdout (and into --report FILE).
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "sim/Ensemble.h"
#include "sim/Progress.h"
#include "app/SimChecks.h"
#include "sim/SimRuns.h"
#include "sim/TimelinePlot.h"
#include "content/DesignerData.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "sim/Simulation.h"

namespace app {
namespace {

using sim::AvailableCores;
using sim::ClockText;
using sim::EnsembleSection;
using sim::GroupedNumber;
using sim::PlotError;
using sim::ProgressLine;
using sim::RunEnsemble;
using sim::RunReport;
using sim::TimelineSvg;

// CLI11 fills these while parsing; an empty merge list together with runs at 0 selects the plain
// single run.
struct SimArgs {
    double seconds = 600;
    std::uint32_t seed = 1;
    std::string profile;
    bool autoplay = false;
    std::string report;
    unsigned runs = 0;  // 0: one run with its plain report
    unsigned jobs = 0;  // 0: as many as there are cores
    std::vector<std::string> merge;
    std::string plot;
    std::optional<double> away;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "tower sim: %s\n", message.c_str());
    return 1;
}

// A profile for one run when none is given, removed (with its journal files) afterwards.
class TemporaryProfile {
public:
    // Only picks a free name, it creates no file. The process id keeps parallel processes apart
    // and the counter steps over files that exist: process 4242 first tries tower-sim-4242-0.db,
    // then tower-sim-4242-1.db.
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
        // A journal file that does not exist is no error, and the error_code overload keeps other
        // failures from throwing out of the destructor.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + suffix, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The ensemble report of single-run reports read from files.
int MergeReports(const std::vector<std::string>& files, nlohmann::ordered_json& report) {
    std::vector<RunReport> runs;
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) return Fail("cannot read " + file);
        // The first part labels the run by its source file; the report itself is filled in by the
        // parse below.
        RunReport run{{{"file", file}}, {}};
        try {
            run.report = nlohmann::ordered_json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            // Caught file by file so that the message can name the one that is not JSON.
            return Fail(file + ": not JSON: " + e.what());
        }
        runs.push_back(std::move(run));
    }
    try {
        // Built before report is touched, so a set of runs that cannot be combined leaves the
        // caller's value as it was.
        auto ensemble = EnsembleSection(runs);
        report = nlohmann::ordered_json::object();
        // The length is taken from the first file. The caller comes here only with at least one
        // file, so front() exists.
        report["simulated_seconds"] = runs.front().report["simulated_seconds"];
        report["runs"] = runs.size();
        report["ensemble"] = std::move(ensemble);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}

// While a progress line is up, each log line first takes it away so the two never share a line.
class LogBesideProgress {
public:
    explicit LogBesideProgress(ProgressLine& progress) {
        // The sink holds this object's address and a reference to the progress line. That is why
        // copying is deleted, and why this object must be destroyed before the line.
        previous_ = engine::Log::SetSink([this, &progress](engine::LogLevel level, std::string_view text) {
            progress.Clear();
            // The line is cleared first, then the message goes on to the sink that was there
            // before, if there was one.
            if (previous_) previous_(level, text);
        });
    }
    ~LogBesideProgress() { engine::Log::SetSink(std::move(previous_)); }
    LogBesideProgress(const LogBesideProgress&) = delete;
    LogBesideProgress& operator=(const LogBesideProgress&) = delete;

private:
    engine::Log::Sink previous_;
};

std::string FloorsText() {
    // Either pointer may be null while the game has no tower; that counts as 0 floors.
    const GameManager* gm = Lazy::gameManager;
    const int floors = gm && gm->currentTower ? gm->currentTower->FloorCount() : 0;
    return std::to_string(floors) + (floors == 1 ? " floor" : " floors");
}

}  // namespace

// Shared by `tower sim` and the screenshot runs of `tower play`. It prepares a profile, runs the
// simulation on it and hands back the report as text; printing it is up to the caller.
int RunSimulationCommand(const SimulationRequest& request, std::string* reportText) {
    // `tower play` only checks that --seconds is positive, so the upper limit of 315360000 seconds
    // has to be enforced here as well.
    if (const auto problem = CheckSimSeconds(request.seconds)) return Fail(*problem);
    // Locals are destroyed in reverse order, and the clean-up relies on it: the store declared
    // below closes first, then the signal handlers are put back, and last the temporary files are
    // removed.
    std::unique_ptr<TemporaryProfile> temporary;
    std::unique_ptr<RemoveOnSignal> removeOnSignal;
    std::string profile = request.profile;
    if (profile.empty()) {
        temporary = std::make_unique<TemporaryProfile>();
        profile = temporary->path();
        // Guards the temporary profile only; a profile the user named must survive a Ctrl-C.
        removeOnSignal = std::make_unique<RemoveOnSignal>(profile);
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
    options.awaySeconds = request.away;
    options.onFrame = request.onFrame;
    std::unique_ptr<ProgressLine> progress;
    std::unique_ptr<LogBesideProgress> logBeside;
    if (request.progress) {
        progress = std::make_unique<ProgressLine>();
        logBeside = std::make_unique<LogBesideProgress>(*progress);
        // progress is captured by reference, which holds because options does not outlive this
        // function.
        options.onSecond = [&progress, total = request.seconds](double t) {
            // Update is given a function and not a finished string, so the text is put together
            // only when Update calls it.
            progress->Update([&] {
                const double wall = progress->WallSeconds();
                return "[tower sim] " + ClockText(t) + " of " + ClockText(total) + " simulated, " + FloorsText() + ", " +
                       GroupedNumber(wall > 0 ? t / wall : 0) + "x real time";
            });
        };
    }
    nlohmann::ordered_json report;
    try {
        // Runs to the end before returning; the onSecond and onFrame callbacks are called from
        // inside it.
        report = content::RunSimulation(options, *store);
    } catch (const content::DesignerDataError& e) {
        // Has its own handler ahead of the general one, so that the list of problems gets a
        // heading.
        return Fail(std::string("the game's designer data is broken:\n") + e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    // The log sink must go before the progress line it refers to. On the early returns above, the
    // reverse order of destruction does the same.
    logBeside.reset();
    progress.reset();
    const std::string text = report.dump(2);
    // The caller may pass null when it has no use for the report; it is left unchanged on failure.
    if (reportText) *reportText = text;
    return 0;
}

// Registers the options with the rules on which may be combined, so CLI11 refuses a contradictory
// command line before the action runs.
Action AddSimCommand(CLI::App& parent) {
    auto args = std::make_shared<SimArgs>();
    auto* sim = parent.add_subcommand("sim", "run the game headless and print a JSON report");
    sim->add_option("--seconds", args->seconds, "simulated seconds (default 600, at most 10 years)")
        ->check(CLI::Validator([](std::string& text) { return SecondsFlagProblem(text); }, "SECONDS"));
    sim->add_option("--seed", args->seed, "random seed (default 1)");
    sim->add_option("--profile", args->profile, "preferences store to play from (created when missing)");
    sim->add_flag("--autoplay", args->autoplay, "let a player buy, level, hire and tap");
    sim->add_option("--report", args->report, "also write the report to this file");
    // The option is kept to state its relations to others: --jobs needs it, while --merge,
    // --profile and --away exclude it.
    auto* runs = sim->add_option("--runs", args->runs, "run seeds seed .. seed+N-1, each in its own process, and report the ensemble")
                     ->check(CLI::PositiveNumber);
    sim->add_option("--jobs", args->jobs, "runs at a time (default: the number of cores)")->check(CLI::PositiveNumber)->needs(runs);
    auto* merge = sim->add_option("--merge", args->merge, "combine single-run reports (files) into an ensemble report")
                      ->check(CLI::ExistingFile)
                      ->excludes(runs);
    // A merge reads finished reports, so options that shape a run make no sense with it. They are
    // looked up by name, which requires that all four are registered above this loop.
    for (const char* other : {"--seconds", "--seed", "--profile", "--autoplay"}) merge->excludes(other);
    // The runs go on in parallel processes, and one profile would be shared by all of them.
    runs->excludes("--profile");
    sim->add_option("--plot", args->plot, "draw the timeline into this SVG file");
    // Stored as an optional, so that an explicit 0 differs from an omitted option.
    sim->add_option("--away", args->away, "start as if away this many seconds since the profile's last save")
        ->check(CLI::Number)
        ->excludes(runs)
        ->excludes(merge);
    return [sim, args]() -> int {
        if (!sim->parsed()) return -1;
        std::string text;
        // Stays null for a single run; the plot step below uses that to tell the two cases apart.
        nlohmann::ordered_json ensemble;
        // --merge and --runs exclude each other, so at most one of them leads here. A jobs value
        // of 0 is replaced by the number of available cores.
        if (!args->merge.empty() || args->runs > 0) {
            const int rc =
                !args->merge.empty()
                    ? MergeReports(args->merge, ensemble)
                    : RunEnsemble({args->seconds, args->seed, args->autoplay, args->runs, args->jobs ? args->jobs : AvailableCores()},
                                  ensemble);
            if (rc != 0) return rc;
            text = ensemble.dump(2);
        } else {
            // In the order of the struct's fields: true asks for the progress line, and the empty
            // braces leave the frame hook unset.
            SimulationRequest request{args->seconds, args->seed, args->profile, args->autoplay, true, args->away, {}};
            const int rc = RunSimulationCommand(request, &text);
            if (rc != 0) return rc;
        }
        // Printed before any file is written, so the result of a long run is still on stdout when
        // --report or --plot fails.
        std::cout << text << '\n';
        if (!args->report.empty() && !WriteFile(args->report, text + '\n')) return Fail("could not write the report to " + args->report);
        if (!args->plot.empty()) {
            try {
                // A single run exists only as text at this point and is parsed again; an ensemble
                // is still at hand as JSON.
                const auto report = ensemble.is_null() ? nlohmann::ordered_json::parse(text) : ensemble;
                if (!WriteFile(args->plot, TimelineSvg(report))) return Fail("could not write the plot to " + args->plot);
            } catch (const PlotError& e) {
                // Raised when the report cannot be drawn. The exit code is then 1, although the
                // report has already been printed.
                return Fail("no plot: " + std::string(e.what()));
            }
        }
        return 0;
    };
}

}  // namespace app
