/*
 * Runs `tower prefs` as a separate process against a profile file in a temporary directory. Values
 * are written by one run and read back by later ones, so what passes between the steps goes
 * through the file. The error cases tell exit code 1, for a key, value or file that can't be used,
 * from 2, for a wrong command line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "testkit/Cli.h"

using testsupport::RunTower;

namespace {

class PrefsCliTest : public ::testing::Test {
protected:
    PrefsCliTest() : dir(std::filesystem::temp_directory_path() / ("prefs-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        // Only the path is made here; the first --set run has to create the store.
        profile = (dir / "profile.db").string();
    }
    ~PrefsCliTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string profile;
};

TEST_F(PrefsCliTest, SetsPrintsAndGetsValues) {
    EXPECT_EQ(RunTower("prefs --profile " + profile + " --set-int level=3").exitCode, 0);
    EXPECT_EQ(RunTower("prefs --profile " + profile + " --set-float speed=0.5").exitCode, 0);
    // The value itself holds an equals sign and double quotes, so the key must end at the first
    // equals sign.
    EXPECT_EQ(RunTower("prefs --profile " + profile + " --set-string 'name=a \"b\"=c'").exitCode, 0);
    auto all = RunTower("prefs --profile " + profile);
    EXPECT_EQ(all.exitCode, 0);
    // Members come out in key order, not in the order set: speed was written before name.
    EXPECT_EQ(all.out, "{\"level\":3,\"name\":\"a \\\"b\\\"=c\",\"speed\":0.5}\n");
    auto one = RunTower("prefs --profile " + profile + " --get name");
    EXPECT_EQ(one.out, "a \"b\"=c\n");  // raw, without quotes
    EXPECT_EQ(RunTower("prefs --profile " + profile + " --get level").out, "3\n");
}

TEST_F(PrefsCliTest, ErrorsExitWithAMessage) {
    // Puts a real store in place, so that the next lookup fails for its key and not for a missing
    // file.
    RunTower("prefs --profile " + profile + " --set-int a=1");
    auto missing = RunTower("prefs --profile " + profile + " --get nope");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nope"), std::string::npos);
    EXPECT_EQ(RunTower("prefs --profile " + profile + " --set-int a=x").exitCode, 1);

    const std::string notStore = (dir / "notes.txt").string();
    { std::ofstream(notStore) << "just some text\n"; }
    auto refused = RunTower("prefs --profile " + notStore);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("notes.txt"), std::string::npos);
    std::ifstream in(notStore);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "just some text\n");  // left as it was

    EXPECT_EQ(RunTower("prefs").exitCode, 2);  // --profile is required
    EXPECT_EQ(RunTower("no-such-command").exitCode, 2);
}

}  // namespace
