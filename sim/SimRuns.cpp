/*
 * Runs the simulation once per seed in child processes, with a limit on how many run at a time,
 * and merges their reports into one. RunEnsemble starts children while there is room, polls for
 * finished ones and reads each report from a temporary folder into memory. The first failure ends
 * the loop, and the remaining children are stopped and waited for before the folder is removed.
 * Only then are the reports combined by EnsembleSection.
 */
#include "sim/SimRuns.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "sim/Ensemble.h"
#include "sim/Progress.h"

// Handed to posix_spawn so that the children inherit this process's environment.
extern char** environ;

namespace sim {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the runs' reports, removed with everything in it.
class RunFolder {
public:
    RunFolder() {
        const auto base = fs::temp_directory_path();
        for (int i = 0; i < 1000 && path_.empty(); ++i) {
            auto candidate = base / ("tower-runs-" + std::to_string(::getpid()) + "-" + std::to_string(i));
            std::error_code ec;
            // create_directory returns false for a folder that already exists, so a leftover one
            // is passed over and the next number is tried.
            if (fs::create_directory(candidate, ec)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("could not make a folder for the runs in " + base.string());
    }
    ~RunFolder() {
        std::error_code ec;
        // The overload with an error code is used because a destructor must not throw.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// 17 significant digits are enough for a double to survive the way through text, so the children
// simulate exactly the requested length.
std::string Text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The last five lines of the file, each on an indented line of its own, to be appended to an error
// message. A file that can't be opened gives an empty text.
std::string Tail(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string tail;
    for (std::size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i) tail += "\n  " + lines[i];
    return tail;
}

// One run's seed and the files its child writes: the report and the captured stderr.
struct Running {
    std::uint32_t seed;
    fs::path report;
    fs::path errors;
};

// Starts `tower sim` for one seed with stdout thrown away and stderr kept in a file.
pid_t Start(const std::string& exe, const RunsRequest& request, const Running& run) {
    std::vector<std::string> args{
        exe, "sim", "--seconds", Text(request.seconds), "--seed", std::to_string(run.seed), "--report", run.report.string()};
    if (request.autoplay) args.emplace_back("--autoplay");
    // The pointers refer to the strings in `args`, so they are taken after the last argument was
    // added; a later addition could move the strings. The list must end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) throw std::runtime_error("could not start " + exe + ": " + std::strerror(rc));
    return pid;
}

// A missing or empty file ends as a parse exception, which the caller turns into a failure of that
// run.
nlohmann::ordered_json ReadReport(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

}  // namespace

// Counts the cores this process may run on, which can be fewer than the machine has. If that can't
// be read, the hardware count is used, raised to 1 because it may be 0 when unknown.
unsigned AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Returns 0 on success and 1 after printing a message. `report` is not touched until the runs have
// been combined.
int RunEnsemble(const RunsRequest& request, nlohmann::ordered_json& report) {
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "tower sim: %s\n", message.c_str());
        return 1;
    };
    // Added in 64 bits so that the sum can't wrap. Seed 4294967290 with 6 runs ends exactly at the
    // largest seed, 4294967295; a seventh run is refused.
    if (static_cast<std::uint64_t>(request.seed) + request.runs - 1 > UINT32_MAX)
        return fail("--seed " + std::to_string(request.seed) + " with --runs " + std::to_string(request.runs) +
                    " goes past the largest seed, " + std::to_string(UINT32_MAX));
    std::error_code ec;
    const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) return fail("cannot find the tower executable to start the runs: " + ec.message());

    const auto wallStart = std::chrono::steady_clock::now();
    // One slot per run, filled by index, so the result is in seed order whichever child finishes
    // first.
    std::vector<RunReport> reports(request.runs);
    std::string failure;
    {
        RunFolder folder;
        std::map<pid_t, unsigned> running;  // pid -> index of the run
        unsigned next = 0, done = 0;
        ProgressLine progress;
        // Signals the children first and waits afterwards, so they end side by side. Waiting also
        // makes sure that none still writes into the folder when it is removed.
        auto stopAll = [&] {
            for (const auto& [pid, index] : running) ::kill(pid, SIGTERM);
            for (const auto& [pid, index] : running) ::waitpid(pid, nullptr, 0);
            running.clear();
        };
        // Derives seed and paths from the index alone, so the values at the start and at the
        // finish agree without being stored.
        auto runOf = [&](unsigned index) {
            const std::uint32_t seed = request.seed + index;
            const std::string stem = "seed-" + std::to_string(seed);
            return Running{seed, folder.path() / (stem + ".json"), folder.path() / (stem + ".err")};
        };
        try {
            while (done < request.runs && failure.empty()) {
                while (next < request.runs && running.size() < request.jobs) {
                    running[Start(exe, request, runOf(next))] = next;
                    ++next;
                }
                int status = 0;
                // WNOHANG makes this return 0 at once while no child has finished, which leaves
                // time for the progress line and a short sleep.
                const pid_t pid = ::waitpid(-1, &status, WNOHANG);
                if (pid == 0) {
                    progress.Update([&] {
                        return "[tower sim] " + std::to_string(done) + " of " + std::to_string(request.runs) + " runs done, " +
                               std::to_string(running.size()) + " running, " + ClockText(progress.WallSeconds()) + " so far";
                    });
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                if (pid < 0) throw std::runtime_error(std::string("waiting for the runs failed: ") + std::strerror(errno));
                const auto it = running.find(pid);
                // A child that wasn't started by this loop is none of the runs.
                if (it == running.end()) continue;
                const unsigned index = it->second;
                running.erase(it);
                const Running run = runOf(index);
                const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                if (!ok) {
                    // The stderr tail has to be read here, while the folder still exists.
                    failure = "the run of seed " + std::to_string(run.seed) + " failed (" +
                              (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                 : "signal " + std::to_string(WTERMSIG(status))) +
                              ")" + Tail(run.errors);
                    break;
                }
                reports[index].id = {{"seed", run.seed}};
                try {
                    reports[index].report = ReadReport(run.report);
                } catch (const std::exception& e) {
                    failure = "the run of seed " + std::to_string(run.seed) + " wrote no readable report: " + e.what();
                }
                ++done;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Reached after success, failure and exception alike. After a full success the map is
        // empty and nothing happens. At the end of this block the progress line is cleared before
        // the folder goes, and both before a failure is printed.
        stopAll();
    }
    if (!failure.empty()) return fail(failure);

    try {
        auto ensemble = EnsembleSection(reports);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        report = nlohmann::ordered_json::object();
        // The first run can speak for the others, since EnsembleSection has thrown if the lengths
        // differ.
        report["simulated_seconds"] = reports.front().report["simulated_seconds"];
        report["runs"] = request.runs;
        report["jobs"] = request.jobs;
        report["wall_seconds"] = wall;
        report["ensemble"] = std::move(ensemble);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

}  // namespace sim
