// `tower validate` as a designer runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "testkit/Cli.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;
using testsupport::RunTower;

// Runs the validate command through RunTower and pins its contract: exit code 0 and a silent
// stdout for sound assets, 1 with one problem a line for broken ones, and 2 for a wrong call. The
// shipped assets are checked in place, with and without an explicit root. Faults are planted in a
// temporary copy, so the shipped files stay untouched.
TEST(ValidateCli, ShippedAssetsAreSound) {
    const auto r = RunTower("validate");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    const auto explicitRoot = RunTower("validate --assets '" + engine::Resources::AssetsRoot().string() + "'");
    EXPECT_EQ(explicitRoot.exitCode, 0) << explicitRoot.out << explicitRoot.err;
}

TEST(ValidateCli, ABrokenCopyIsReportedWithFileAndPath) {
    const fs::path root = fs::temp_directory_path() / ("validate-cli-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left, because fs::copy
    // without an overwrite option fails on files that already exist.
    fs::remove_all(root);
    fs::copy(engine::Resources::AssetsRoot(), root, fs::copy_options::recursive);
    {
        std::ifstream in(root / "Data/StackingConfig.json");
        auto j = nlohmann::ordered_json::parse(in);
        j["MaxSpeed"] = 0;
        std::ofstream(root / "Data/StackingConfig.json") << j.dump(2);
    }
    std::ofstream(root / "Shops/toy_store.json") << "{\"id\": \"toy_store\", \"title\": ";
    {
        // A number beyond the range of a double is a problem at its path, not an abort.
        std::ifstream in(root / "Progression/GameProgressionConfig.json");
        auto j = nlohmann::ordered_json::parse(in);
        j["defaultTipMaxMultiplier"] = "HUGE";
        std::string text = j.dump(2);
        // An infinite double would be dumped as null, so the number goes in as text: the six
        // characters of "HUGE", quotes included, give way to a bare 1e309.
        text.replace(text.find("\"HUGE\""), 6, "1e309");
        std::ofstream(root / "Progression/GameProgressionConfig.json") << text;
    }
    const auto r = RunTower("validate --assets '" + root.string() + "'");
    fs::remove_all(root);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Data/StackingConfig.json: /MaxSpeed: must be greater than 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Shops/toy_store.json: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Progression/GameProgressionConfig.json: /defaultTipMaxMultiplier: the number 1e309 is beyond the "
                         "range of a double\n"),
              std::string::npos)
        << r.out;
    // One problem a line, nothing else on stdout.
    for (std::size_t start = 0; start < r.out.size();) {
        const std::size_t end = r.out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = r.out.substr(start, end - start);
        // A problem reads as file, path and message, each separated by a colon, so a proper line
        // has at least two.
        EXPECT_EQ(std::count(line.begin(), line.end(), ':') >= 2, true) << line;
        start = end + 1;
    }
}

TEST(ValidateCli, UsageErrorsExitWithTwo) {
    EXPECT_EQ(RunTower("validate --assets /nonexistent/assets/folder").exitCode, 2);
    EXPECT_EQ(RunTower("validate --no-such-flag").exitCode, 2);
    EXPECT_EQ(RunTower("validate --assets").exitCode, 2);
}
