// `tower sim --runs`, `--merge` and `--plot`: many seeds read as one report, and the picture of a
// timeline.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "testkit/Cli.h"

using nlohmann::json;
using testsupport::RunTower;

namespace {

// Runs the sim command through RunTower and checks its exit code, the JSON on stdout, the messages
// on stderr and the files it leaves behind. The fixture gives each test a temporary folder, which
// Write and Report fill with small hand-made reports whose percentiles can be worked out on paper.
// Those files are fed to --merge, while the tests with real simulations compare --runs with merged
// single runs or inspect the SVG that --plot writes. Files have to be read before the test ends,
// because the fixture's destructor deletes the folder.
class SimEnsembleTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    SimEnsembleTest() : dir(std::filesystem::temp_directory_path() / ("sim-ensemble-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~SimEnsembleTest() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const auto path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before another process opens the path.
        std::ofstream(path) << text;
        return path;
    }
    // A single run's report cut to what the ensemble reads: samples at 60 and 120 s.
    std::string Report(const std::string& name, double money60, double money120, double earned60, double earned120, int floors60,
                       int floors120) {
        // The top-level totals repeat the sample at 120 s. The timeline's braces hold two objects
        // rather than key and value pairs, so nlohmann builds an array from them.
        json r = {{"simulated_seconds", 120.0},
                  {"money", money120},
                  {"earned", earned120},
                  {"floors", floors120},
                  {"log_errors", 0},
                  {"timeline",
                   {{{"t", 60.0}, {"money", money60}, {"earned", earned60}, {"floors", floors60}},
                    {{"t", 120.0}, {"money", money120}, {"earned", earned120}, {"floors", floors120}}}}};
        return Write(name, r.dump());
    }
    // A file that cannot be opened yields an empty string instead of an error; the caller's next
    // check or parse has to notice it.
    static std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // The search resumes one character after the last hit, so overlapping matches count too:
        // "aa" occurs twice in "aaa".
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::filesystem::path dir;
};

TEST_F(SimEnsembleTest, MergeTakesPercentilesPerSampleAndFloorPurchasesPerRun) {
    const auto a = Report("a.json", 10, 100, 60, 120, 1, 1);
    const auto b = Report("b.json", 20, 300, 120, 300, 1, 3);
    const auto c = Report("c.json", 40, 200, 30, 150, 0, 2);
    auto run = RunTower("sim --merge " + a + " " + b + " " + c);
    // Stops here on failure, since parsing the output of a failed run would only throw and hide
    // the message on stderr.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = json::parse(run.out);
    EXPECT_EQ(report["runs"], 3);
    EXPECT_EQ(report["simulated_seconds"], 120.0);

    const auto& first = report["ensemble"]["timeline"][0];
    EXPECT_EQ(first["t"], 60.0);
    // Linear between ranks: money {10, 20, 40} at ranks 0.2, 1 and 1.8.
    EXPECT_DOUBLE_EQ(first["money"]["p10"].get<double>(), 12.0);
    EXPECT_DOUBLE_EQ(first["money"]["p50"].get<double>(), 20.0);
    EXPECT_DOUBLE_EQ(first["money"]["p90"].get<double>(), 36.0);
    // Floors {1, 1, 0} sort to {0, 1, 1}; rank 0.2 lies a fifth of the way from 0 to 1.
    EXPECT_DOUBLE_EQ(first["floors"]["p10"].get<double>(), 0.2);
    const auto& second = report["ensemble"]["timeline"][1];
    EXPECT_DOUBLE_EQ(second["money"]["p50"].get<double>(), 200.0);  // sorted, not in file order
    // Earned {120, 300, 150} sorts to {120, 150, 300}; rank 1.8 gives 150 + 0.8 * 150 = 270.
    EXPECT_DOUBLE_EQ(second["earned"]["p90"].get<double>(), 270.0);
    // Income over the minute before each sample: {60, 180, 120} per minute at 120 s.
    EXPECT_DOUBLE_EQ(second["income_per_minute"]["p50"].get<double>(), 120.0);
    // The first sample has no predecessor and is measured from zero: {60, 120, 30} sorts to {30,
    // 60, 120}, and 30 + 0.2 * 30 = 36.
    EXPECT_DOUBLE_EQ(first["income_per_minute"]["p10"].get<double>(), 36.0);

    const auto& runs = report["ensemble"]["runs"];
    ASSERT_EQ(runs.size(), 3u);
    // Entries keep the order of the command line, so index i belongs to the i-th file. A purchase
    // is dated by the sample at which the floor count has risen.
    EXPECT_EQ(runs[0]["file"], a);
    EXPECT_EQ(runs[0]["floor_purchases"], json::parse("[60.0]"));
    EXPECT_EQ(runs[1]["floor_purchases"], json::parse("[60.0, 120.0, 120.0]"));  // two floors within a minute
    EXPECT_EQ(runs[2]["floor_purchases"], json::parse("[120.0, 120.0]"));
    EXPECT_EQ(runs[1]["money"], 300.0);
}

TEST_F(SimEnsembleTest, MergeRefusesWhatIsNotASingleRunReportNamingTheFile) {
    const auto good = Report("good.json", 1, 2, 1, 2, 1, 1);
    // This report is valid by itself and is refused only beside one that simulated 120 s. Its
    // timeline is cut as well, so that it agrees with the shorter time.
    json shorter = json::parse(Slurp(good));
    shorter["simulated_seconds"] = 60.0;
    shorter["timeline"].erase(1);
    json textMoney = json::parse(Slurp(good));
    // The fault sits in the second sample, so the message has to carry index 1 and not just the
    // name of the member.
    textMoney["timeline"][1]["money"] = "lots";
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"notjson.json", "{ half a report", "not JSON"},
        {"list.json", "[1, 2]", "not the report of a single run"},
        {"ensemble.json", R"({"simulated_seconds": 120, "ensemble": {}})", "not the report of a single run"},
        {"notimeline.json", R"({"simulated_seconds": 120})", "\"timeline\" is missing"},
        {"textmoney.json", textMoney.dump(), "timeline[1]: \"money\" is missing or not a number"},
        {"shorter.json", shorter.dump(), "simulated 60"},
    };
    for (const auto& c : cases) {
        const auto bad = Write(c.name, c.text);
        // The good file comes first, so the error must pick out the second one by name.
        auto run = RunTower("sim --merge " + good + " " + bad);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << c.name;
    }
    // A file that does not exist ends with 2, like a usage error, whereas a file with unsuitable
    // content ends with 1.
    EXPECT_EQ(RunTower("sim --merge " + (dir / "missing.json").string()).exitCode, 2);
}

TEST_F(SimEnsembleTest, FlagsThatDoNotGoTogetherAreUsageErrors) {
    const auto good = Report("good.json", 1, 2, 1, 2, 1, 1);
    for (const std::string& args : std::vector<std::string>{
             "sim --jobs 2", "sim --runs 0", "sim --runs 2 --jobs 0", "sim --runs 2 --profile " + (dir / "p.db").string(),
             "sim --merge " + good + " --seed 4", "sim --merge " + good + " --runs 2", "sim --merge " + good + " --autoplay"})
        EXPECT_EQ(RunTower(args).exitCode, 2) << args;
    // Runs take consecutive seeds, so the second would need 4294967296, one more than 32 unsigned
    // bits can hold. The flags themselves are well formed, hence 1 and not 2.
    EXPECT_EQ(RunTower("sim --runs 2 --seed 4294967295 --seconds 1").exitCode, 1);
}

// The runs are plain `tower sim` processes: their ensemble is the merge of the single runs' reports.
TEST_F(SimEnsembleTest, RunsInParallelEqualTheMergeOfTheSingleRuns) {
    const std::string ensembleFile = (dir / "ensemble.json").string();
    auto runs = RunTower("sim --runs 3 --jobs 2 --seed 5 --seconds 130 --autoplay --report " + ensembleFile);
    ASSERT_EQ(runs.exitCode, 0) << runs.err;
    EXPECT_EQ(runs.err.find("[tower sim]"), std::string::npos) << "no progress line when stderr is not a terminal";
    const auto ensemble = json::parse(runs.out);
    EXPECT_EQ(json::parse(Slurp(ensembleFile)), ensemble);
    EXPECT_EQ(ensemble["runs"], 3);
    EXPECT_EQ(ensemble["jobs"], 2);
    EXPECT_TRUE(ensemble["wall_seconds"].is_number());

    std::string files;
    // These are the seeds that --runs 3 --seed 5 stands for, in the same order, because the
    // entries are compared index by index below.
    for (int seed : {5, 6, 7}) {
        const auto file = (dir / ("seed" + std::to_string(seed) + ".json")).string();
        auto single = RunTower("sim --seed " + std::to_string(seed) + " --seconds 130 --autoplay --report " + file);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        EXPECT_FALSE(json::parse(single.out).contains("ensemble"));
        files += " " + file;
    }
    auto merged = RunTower("sim --merge" + files);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    const auto fromFiles = json::parse(merged.out);
    EXPECT_EQ(fromFiles["ensemble"]["timeline"], ensemble["ensemble"]["timeline"]);
    ASSERT_EQ(ensemble["ensemble"]["runs"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Both are copies, so erasing the label leaves the parsed reports intact. Merged entries
        // are labelled by file and simulated ones by seed; everything else must be equal.
        auto byFile = fromFiles["ensemble"]["runs"][i], bySeed = ensemble["ensemble"]["runs"][i];
        EXPECT_EQ(bySeed["seed"], 5 + i);
        byFile.erase("file");
        bySeed.erase("seed");
        EXPECT_EQ(byFile, bySeed);
    }
    // If the seed had no effect, all the comparisons above would hold trivially; a spread between
    // p10 and p90 rules that out.
    EXPECT_NE(ensemble["ensemble"]["timeline"][1]["money"]["p10"], ensemble["ensemble"]["timeline"][1]["money"]["p90"])
        << "the seeds differ";
}

TEST_F(SimEnsembleTest, PlotDrawsLinesBandsAndAMarkPerFloorBought) {
    const auto a = Report("a.json", 10, 100, 60, 120, 1, 1);
    const auto b = Report("b.json", 20, 300, 120, 300, 1, 3);
    const auto single = (dir / "single.svg").string(), both = (dir / "both.svg").string();
    ASSERT_EQ(RunTower("sim --merge " + a + " " + b + " --plot " + both).exitCode, 0);
    const std::string ensemble = Slurp(both);
    // Searching backwards from position 0 can match only at the very start, so nothing may precede
    // the svg tag.
    EXPECT_EQ(ensemble.rfind("<svg", 0), 0u);
    EXPECT_NE(ensemble.find("</svg>"), std::string::npos);
    EXPECT_EQ(Count(ensemble, "<polyline"), 3u);  // money, income, floors
    EXPECT_EQ(Count(ensemble, "<polygon"), 3u);   // their bands
    EXPECT_NE(ensemble.find("2 runs"), std::string::npos);
    // Marks sit on the bottom edge of the plot (y2 = bottom - 10): one per floor bought, 1 + 3.
    EXPECT_EQ(Count(ensemble, "y2=\"460\""), 4u);

    auto run = RunTower("sim --seconds 130 --autoplay --plot " + single);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string one = Slurp(single);
    EXPECT_EQ(Count(one, "<polyline"), 3u);
    // A single run has no spread between seeds, so it gets the three lines without bands.
    EXPECT_EQ(Count(one, "<polygon"), 0u);
    EXPECT_EQ(Count(one, "y2=\"460\""), json::parse(run.out)["floors"].get<std::size_t>());

    // Too short a run fails only the plot: the exit code is 1 and stderr gives the reason, yet
    // stdout still holds a complete report.
    auto tooShort = RunTower("sim --seconds 30 --plot " + single);
    EXPECT_EQ(tooShort.exitCode, 1);
    EXPECT_NE(tooShort.err.find("no plot"), std::string::npos) << tooShort.err;
    EXPECT_TRUE(json::parse(tooShort.out).is_object()) << "the report is still printed";
}

}  // namespace
