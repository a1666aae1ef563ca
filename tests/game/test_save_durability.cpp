// A save lands whole or not at all: a failure injected between its two writes, and a game killed
// at random moments while it saves over and over.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "testkit/GameSession.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "records/CurrentGame.h"
#include "records/RecordText.h"
#include "records/SavedGame.h"

namespace {

namespace fs = std::filesystem;

class SaveDurability : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("save-durability-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "profile.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string path;
};

TEST_F(SaveDurability, AFailureBetweenTheTwoWritesLeavesBothAsTheyWere) {
    auto store = engine::PreferencesStore::Open(path);
    engine::PlayerPrefsScope scope(store.get());
    GameData first = GameData::CreateDefault();
    first.levelNo = 1;
    CurrentGame::SetMoney(100);
    SavedGame::Store(first);
    const std::string firstText = store->GetString("game-data", "");

    // The database refuses the saved game's text, after the money has been written in the same
    // transaction: the failure falls exactly between the two writes.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse_game BEFORE UPDATE ON preferences WHEN NEW.key = 'game-data' "
                               "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    GameData second = GameData::CreateDefault();
    second.levelNo = 2;
    CurrentGame::SetMoney(250);
    try {
        SavedGame::Store(second);
        ADD_FAILURE() << "the save reported success";
    } catch (const engine::PreferencesError& e) {
        EXPECT_NE(std::string(e.what()).find("injected failure"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(store->InTransaction());
    EXPECT_EQ(store->GetString("MoneyDouble", ""), "100");
    EXPECT_EQ(store->GetString("game-data", ""), firstText);
    // And from another connection, as the next start would see it.
    auto reopened = engine::PreferencesStore::Open(path);
    EXPECT_EQ(reopened->GetString("MoneyDouble", ""), "100");
    EXPECT_EQ(ReadGameData(reopened->GetString("game-data", "")).levelNo, 1);
    CurrentGame::Reset();
}

// The child: starts the game from the profile, reports the level it found, then saves again and
// again, each save with a new level and the same number as money, reporting each once it is stored.
[[noreturn]] void SaveForever(const std::string& path, int out) {
    auto store = engine::PreferencesStore::Open(path);
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    testsupport::GameSession session(*store);
    GameManager& gm = session.Launch();
    int level = gm.currentGameData.levelNo;
    const auto report = [&](char kind, int value) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%c%d\n", kind, value);
        if (::write(out, line, static_cast<std::size_t>(n)) != n) ::_exit(4);
    };
    report(CurrentGame::money() == level ? 'S' : 'X', level);
    for (;;) {
        ++level;
        gm.currentGameData.levelNo = level;
        CurrentGame::SetMoney(level);
        gm.SaveGameData();
        report('D', level);
        session.Step(1);
    }
}

struct Child {
    pid_t pid = -1;
    FILE* lines = nullptr;
};

Child Start(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        SaveForever(path, fds[1]);
    }
    ::close(fds[1]);
    return {pid, ::fdopen(fds[0], "r")};
}

// Reads one report ("S12", "D13"); false at the end of the pipe.
bool NextReport(FILE* lines, char& kind, int& value) { return std::fscanf(lines, " %c%d", &kind, &value) == 2; }

// About 60 launches of the game, each killed: labelled slow.
using SaveDurabilitySlow = SaveDurability;

TEST_F(SaveDurabilitySlow, AGameKilledWhileSavingAlwaysStartsAgainWithOneWholeSave) {
    std::mt19937 random(20261225);
    int lastStored = 0;  // the last save the child had finished before it was killed
    int durable = 0;     // the save found in the profile after the kill
    int kills = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (; kills < 60 && std::chrono::steady_clock::now() < deadline; ++kills) {
        SCOPED_TRACE("kill " + std::to_string(kills));
        Child child = Start(path);
        ASSERT_GT(child.pid, 0);
        char kind = 0;
        int value = 0;
        // The next start succeeds and plays on from the save the profile holds.
        ASSERT_TRUE(NextReport(child.lines, kind, value)) << "the game did not start";
        EXPECT_EQ(kind, 'S') << "money and game-data come from different saves";
        EXPECT_EQ(value, durable);
        lastStored = value;
        // Killed after a seeded number of saves and a seeded fraction of one more.
        const int saves = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < saves && NextReport(child.lines, kind, value); ++i) lastStored = value;
        ::usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
        ::kill(child.pid, SIGKILL);
        while (NextReport(child.lines, kind, value)) lastStored = value;  // reports written before the kill
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        std::fclose(child.lines);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended by itself";

        // The profile opens and holds one whole save.
        auto store = engine::PreferencesStore::Open(path);
        const std::string money = store->GetString("MoneyDouble", "0");
        const int level = store->HasKey("game-data") ? ReadGameData(store->GetString("game-data", "")).levelNo : 0;
        EXPECT_EQ(money, std::to_string(level));
        // The last finished save, or the one in progress at the kill: never an older one.
        EXPECT_TRUE(level == lastStored || level == lastStored + 1) << level << " after " << lastStored;
        durable = level;
        for (const auto& entry : store->All()) EXPECT_EQ(entry.key.find("unreadable"), std::string::npos) << entry.key;
    }
    EXPECT_GE(kills, 50);
}

}  // namespace
