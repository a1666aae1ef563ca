// `tower sim` as other tools drive it: the report's members, a profile that carries the game
// from one run to the next, and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/Cli.h"

using testsupport::RunTower;

namespace {

class SimCliTest : public ::testing::Test {
protected:
    // Each test process gets its own directory, named by process id, so parallel runs don't share
    // a profile.
    SimCliTest() : dir(std::filesystem::temp_directory_path() / ("sim-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        profile = (dir / "profile.db").string();
    }
    ~SimCliTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string profile;
};

TEST_F(SimCliTest, ReportsTheRunAndTheProfileCarriesTheGameOn) {
    const std::string reportFile = (dir / "report.json").string();
    auto run = RunTower("sim --seconds 130 --seed 3 --autoplay --profile " + profile + " --report " + reportFile);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Parsing the whole of standard output also proves that nothing but the JSON report is printed
    // there.
    const auto report = nlohmann::json::parse(run.out);
    for (const char* member : {"simulated_seconds", "frames", "wall_seconds", "speedup", "money", "earned", "sales", "tips_collected",
                               "floors", "floor_ids", "product_levels", "managers", "upgrades_bought", "events", "timeline", "log_errors"})
        EXPECT_TRUE(report.contains(member)) << member;
    EXPECT_EQ(report["simulated_seconds"], 130.0);
    // 130 simulated seconds at 60 frames per second are 7800 frames.
    EXPECT_EQ(report["frames"], 7800);
    EXPECT_EQ(report["floors"], 1);  // the autoplayer takes the free first floor
    EXPECT_GT(report["sales"].get<int>(), 0);
    EXPECT_GT(report["earned"].get<double>(), 0.0);
    EXPECT_EQ(report["log_errors"], 0);
    EXPECT_EQ(report["events"]["LevelStarted_0"], 1);
    // A first launch: the session and day-0 retention events, and the session's end at the quit.
    for (const char* id : {"NewSession", "retention_0", "SessionTimeQuit"}) EXPECT_EQ(report["events"][id], 1) << id;
    ASSERT_EQ(report["timeline"].size(), 2u);  // at 60 and 120 s
    EXPECT_EQ(report["timeline"][1]["t"], 120.0);
    EXPECT_EQ(report["floor_ids"].size(), 1u);
    EXPECT_EQ(report["product_levels"][0].size(), 2u);

    // The file and standard output are compared as parsed JSON, so differences in layout don't
    // matter.
    std::ifstream written(reportFile);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(nlohmann::json::parse(text.str()), report);

    // Idle from the same profile: the saved floor and money are there, nobody buys.
    auto again = RunTower("sim --seconds 10 --profile " + profile);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const auto second = nlohmann::json::parse(again.out);
    EXPECT_EQ(second["floors"], 1);
    EXPECT_EQ(second["floor_ids"], report["floor_ids"]);
    EXPECT_EQ(second["product_levels"], report["product_levels"]);
    // Money may grow without a player, as the saved floor can go on selling, but it must not fall
    // below the saved amount.
    EXPECT_GE(second["money"].get<double>(), report["money"].get<double>());
    // The floor is restored from the profile, not started again, so its start event must be
    // absent.
    EXPECT_FALSE(second["events"].contains("LevelStarted_0"));
    EXPECT_EQ(second["events"]["NewSession"], 1);
    EXPECT_FALSE(second["events"].contains("retention_0"));  // reported once, on the first launch
    EXPECT_EQ(second["away_earned"], 0.0);

    // Two hours away since that save: the managed floor's earnings are collected by the autoplayer.
    auto away = RunTower("sim --seconds 5 --autoplay --away 7200 --profile " + profile);
    ASSERT_EQ(away.exitCode, 0) << away.err;
    const auto third = nlohmann::json::parse(away.out);
    // Strictly more than 7200, because the real time between the save and this launch is added to
    // the two hours.
    EXPECT_GT(third["away_seconds"].get<double>(), 7200.0);
    // Whether the first run hired a manager isn't fixed by the test, so it ties the two together:
    // away earnings are above zero exactly when floor 0 had one.
    EXPECT_EQ(third["away_earned"].get<double>() > 0, report["managers"][0].get<bool>());
}

TEST_F(SimCliTest, BadFlagsAndUnusableProfilesFailWithAMessage) {
    EXPECT_EQ(RunTower("sim --seconds nope").exitCode, 2);
    EXPECT_EQ(RunTower("sim --frobnicate").exitCode, 2);
    EXPECT_EQ(RunTower("sim --away soon").exitCode, 2);

    const std::string notAStore = (dir / "notes.txt").string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // command opens the file.
    std::ofstream(notAStore) << "shopping list";
    auto bad = RunTower("sim --seconds 1 --profile " + notAStore);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("notes.txt"), std::string::npos) << bad.err;
    std::ifstream kept(notAStore);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "shopping list");
}

TEST_F(SimCliTest, SecondsMustBeAPositiveNumberOfAtMostTenYears) {
    // Each row pairs an argument with a piece of the message it must produce. 1e400 is too large
    // for a double and must get the same answer as inf, while 12abc shows that a number with
    // trailing text is refused whole.
    const std::pair<const char*, const char*> refused[] = {
        {"nan", "not NaN"},
        {"1e15", "at most 10 years"},
        {"1e308", "at most 10 years"},
        {"1e400", "at most 10 years"},
        {"inf", "at most 10 years"},
        {"0", "above 0"},
        {"-3", "above 0"},
        {"12abc", "number of seconds"},
    };
    for (const auto& [seconds, said] : refused) {
        SCOPED_TRACE(seconds);
        const auto run = RunTower(std::string("sim --seconds ") + seconds);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    }
    // A fraction of a second is valid: the lower limit is above 0, not 1.
    EXPECT_EQ(RunTower("sim --seconds 0.5").exitCode, 0);
}

TEST_F(SimCliTest, AStoppedRunLeavesNoTemporaryProfileBehind) {
    // The binary is started directly instead of through RunTower, since the test needs the child's
    // process id to signal it while it runs.
    const char* bin = std::getenv("TOWER_TOWER_BIN");
    ASSERT_TRUE(bin && *bin);
    // Lists the entries whose names begin with tower-sim-; rfind from position 0 can match only at
    // the start. The child's TMPDIR is this directory, so profiles of other runs elsewhere don't
    // show up.
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind("tower-sim-", 0) == 0) names.push_back(entry.path().filename());
        return names;
    };
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test: if exec fails, _exit ends it without running
        // the fixture's destructor, which would delete the directory the parent is still using.
        if (child == 0) {
            ::setenv("TMPDIR", dir.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(bin, bin, "sim", "--seconds", "100000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Stopped once its profile is there, that is while it plays.
        for (int i = 0; i < 600 && leftovers().empty(); ++i) ::usleep(50 * 1000);
        // The wait above gives up after 600 polls of 50 ms, about 30 seconds. This is EXPECT and
        // not ASSERT so that the child is still signalled and reaped when no profile appeared.
        EXPECT_FALSE(leftovers().empty()) << "the run made no profile";
        ::usleep(200 * 1000);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The run must die from the signal itself: a process that catches it, cleans up and exits
        // normally, even with a nonzero code, fails here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        // Checked only after waitpid, when the child has ended and its clean-up can no longer be
        // under way.
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
