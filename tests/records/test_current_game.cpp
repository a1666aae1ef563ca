// The wallet, its stored text, the vibration switch and the saved game in the preferences store.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Haptics.h"
#include "engine/Json.h"
#include "engine/Preferences.h"
#include "records/CurrentGame.h"
#include "records/RecordText.h"
#include "records/SavedGame.h"

using engine::PlayerPrefs;

namespace {

// Runs each test against a fresh in-memory database placed behind PlayerPrefs, with CurrentGame
// and Haptics reset before and after. All three are reached through static calls, so whatever one
// test left in them would be seen by the next.
class CurrentGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = engine::PreferencesStore::Open(":memory:");
        PlayerPrefs::SetStore(store.get());
        CurrentGame::Reset();
        engine::Haptics::Reset();
    }
    void TearDown() override {
        CurrentGame::Reset();
        engine::Haptics::Reset();
        // PlayerPrefs holds a raw pointer, so it is detached before the store member is destroyed
        // along with the fixture.
        PlayerPrefs::SetStore(nullptr);
    }
    // Call this before the writes to be observed. The handler captures this, so it must not be
    // raised once the fixture is gone.
    void Record() {
        CurrentGame::CurrencyChanged.Add([this](double previous, double current) { changes.emplace_back(previous, current); });
    }
    // Owned here and only lent to PlayerPrefs, so a test that replaces it has to detach the old
    // one first and install the new one afterwards.
    std::unique_ptr<engine::PreferencesStore> store;
    std::vector<std::pair<double, double>> changes;
};

TEST_F(CurrentGameTest, EveryWriteRaisesCurrencyChangedEvenWithTheSameValue) {
    Record();
    CurrentGame::SetMoney(10);
    CurrentGame::SetMoney(10);
    CurrentGame::SetMoney(2.5);
    EXPECT_EQ(CurrentGame::money(), 2.5);
    // The first pair starts from 0, the amount the reset in SetUp leaves. The pair {10, 10} shows
    // that an equal value is not filtered out.
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>>{{0, 10}, {10, 10}, {10, 2.5}}));
}

TEST_F(CurrentGameTest, LoadMoneyReadsTheStoredTextWithoutRaisingTheEvent) {
    Record();
    CurrentGame::SetMoney(5);
    // Drops the pair raised by SetMoney(5), so the final check for emptiness covers just the two
    // loads.
    changes.clear();
    CurrentGame::LoadMoney();  // no key: 0
    EXPECT_EQ(CurrentGame::money(), 0);

    PlayerPrefs::SetString("MoneyDouble", "1234.5");
    CurrentGame::LoadMoney();
    EXPECT_EQ(CurrentGame::money(), 1234.5);
    EXPECT_TRUE(changes.empty());
}

TEST_F(CurrentGameTest, AStoredTextThatIsNoNumberIsAnErrorAndLeavesTheMoney) {
    CurrentGame::SetMoney(77);
    // The whole text has to be a number: "12.5abc" is refused although it begins with one, and so
    // are a decimal comma, a group space and hexadecimal.
    for (const char* text : {"", "12,5", "1 000", "ten", "0x10", "12.5abc"}) {
        SCOPED_TRACE(text);
        PlayerPrefs::SetString("MoneyDouble", text);
        try {
            CurrentGame::LoadMoney();
            ADD_FAILURE() << "read without error";
        } catch (const MoneyTextError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("MoneyDouble: expected a decimal number, found \"") + text + "\"");
        }
        // The 77 set once before the loop survives each failed read.
        EXPECT_EQ(CurrentGame::money(), 77);
    }
}

TEST_F(CurrentGameTest, MoneyTextIsInvariantAndReadsBackToTheSameDouble) {
    struct Case {
        double value;
        const char* text;
    };
    // The digits are as few as still read back to the same double: 0.1 stays short while 0.1 + 0.2
    // needs seventeen. 1234567.25 is written plainly, but 1e15 already takes the exponent form,
    // with a capital E and an explicit plus sign.
    const Case cases[] = {
        {0, "0"},
        {0.1, "0.1"},
        {1234567.25, "1234567.25"},  // no group separators, a point for decimals
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1E+15"},
        {1e21, "1E+21"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {-0.0, "-0"},
        {5e-324, "5E-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CurrentGame::SetMoney(c.value);
        CurrentGame::SaveMoney();
        EXPECT_EQ(PlayerPrefs::GetString("MoneyDouble"), c.text);
        // Overwrites the amount in memory, so the comparison below can pass only if LoadMoney
        // really restores it from the text.
        CurrentGame::SetMoney(42);
        CurrentGame::LoadMoney();
        EXPECT_EQ(CurrentGame::money(), c.value);
        // -0.0 == 0.0 is true, so a lost minus sign would slip through the comparison above.
        EXPECT_EQ(std::signbit(CurrentGame::money()), std::signbit(c.value));
    }
}

TEST_F(CurrentGameTest, VibrateIsOnUnlessTheStoredStateIsNotOne) {
    EXPECT_TRUE(CurrentGame::vibrate());  // default 1
    // Just 1 means on. 2 and -1 count as off, so the stored number does not follow the C rule that
    // nonzero is true.
    for (const auto& [stored, on] : std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
        PlayerPrefs::SetInt("vibrate-state", stored);
        EXPECT_EQ(CurrentGame::vibrate(), on) << stored;
    }

    CurrentGame::SetVibrate(false);
    // The fallback 9 is never written here, so reading 0 proves that the setter stored it.
    EXPECT_EQ(PlayerPrefs::GetInt("vibrate-state", 9), 0);
    EXPECT_FALSE(engine::Haptics::Enabled());
    engine::Haptics::Light();
    EXPECT_EQ(engine::Haptics::Total(), 0u);

    CurrentGame::SetVibrate(true);
    EXPECT_EQ(PlayerPrefs::GetInt("vibrate-state", 9), 1);
    EXPECT_TRUE(CurrentGame::vibrate());
    engine::Haptics::Light();
    EXPECT_EQ(engine::Haptics::Total(), 1u);
}

TEST_F(CurrentGameTest, SavedGameStoresMoneyAndGameTogetherAndReadsThemBack) {
    EXPECT_FALSE(SavedGame::Load().has_value());

    GameData game = GameData::CreateDefault();
    game.levelNo = 2;
    game.towerData[0]->floorData.push_back(std::make_shared<FloorData>("bakery"));
    // Store receives only the game and takes the money from CurrentGame, so the amount must be set
    // first.
    CurrentGame::SetMoney(1e21);
    SavedGame::Store(game);

    EXPECT_EQ(PlayerPrefs::GetString("MoneyDouble"), "1E+21");
    EXPECT_EQ(PlayerPrefs::GetString("game-data"), WriteGameData(game));
    EXPECT_FALSE(store->InTransaction());

    const auto loaded = SavedGame::Load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(WriteGameData(*loaded), WriteGameData(game));
}

TEST_F(CurrentGameTest, SavedGameInsideAnAbandonedTransactionWritesNeither) {
    PlayerPrefs::SetString("MoneyDouble", "1");
    CurrentGame::SetMoney(500);
    {
        // Store joins the transaction already open, so its own success makes nothing permanent.
        // Leaving the scope undoes both writes, and the money text is "1" again.
        engine::PreferencesTransaction outer(*store);
        SavedGame::Store(GameData::CreateDefault());
    }  // left without Commit
    EXPECT_EQ(PlayerPrefs::GetString("MoneyDouble"), "1");
    EXPECT_FALSE(PlayerPrefs::HasKey("game-data"));
}

// The money is written first and the saved game second, in one transaction: when the second
// write fails (here a trigger in the database refuses the saved game's key), the money written
// just before it is rolled back too, and the store is left as it was.
TEST_F(CurrentGameTest, AFailedSavedGameWriteTakesTheMoneyWrittenBeforeItBack) {
    // A file is needed because the trigger is added through a second connection, which could not
    // see a :memory: database. The process id keeps parallel runs apart.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("tower-save-tx-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(path);
    PlayerPrefs::SetStore(nullptr);
    store = engine::PreferencesStore::Open(path.string());
    // After this write the preferences table exists, which the trigger needs to attach to.
    store->SetString("MoneyDouble", "1");
    store.reset();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The trigger spares the MoneyDouble key, so the first write succeeds. ABORT undoes only
        // the failing statement, so the money goes back only if the whole transaction is rolled
        // back.
        const char* trigger =
            "CREATE TRIGGER refuse_saved_game BEFORE INSERT ON preferences WHEN NEW.key = 'game-data' "
            "BEGIN SELECT RAISE(ABORT, 'disk refused the saved game'); END;";
        // EXPECT rather than ASSERT, so the connection is still closed when this fails.
        EXPECT_EQ(sqlite3_exec(db, trigger, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    store = engine::PreferencesStore::Open(path.string());
    PlayerPrefs::SetStore(store.get());

    CurrentGame::SetMoney(500);
    EXPECT_THROW(SavedGame::Store(GameData::CreateDefault()), engine::PreferencesError);
    EXPECT_FALSE(store->InTransaction());
    EXPECT_EQ(PlayerPrefs::GetString("MoneyDouble"), "1");
    EXPECT_FALSE(PlayerPrefs::HasKey("game-data"));

    PlayerPrefs::SetStore(nullptr);
    store = engine::PreferencesStore::Open(path.string());  // and so it is on disk
    EXPECT_EQ(store->GetString("MoneyDouble"), "1");
    EXPECT_FALSE(store->HasKey("game-data"));
    store.reset();
    std::filesystem::remove(path);
    // SQLite may leave these side files in write-ahead mode; remove simply returns false when they
    // are absent.
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
}

TEST_F(CurrentGameTest, AnUnreadableSavedGameIsReportedNotReplaced) {
    PlayerPrefs::SetString("game-data", R"({"levelNo":"one"})");
    try {
        (void)SavedGame::Load();
        ADD_FAILURE() << "read without error";
    } catch (const engine::JsonError& e) {
        EXPECT_STREQ(e.what(), "game-data: /levelNo: expected an integer, found a string \"one\"");
    }
    // The failed load leaves the stored text untouched, so the player's save is not overwritten by
    // a default game.
    EXPECT_EQ(PlayerPrefs::GetString("game-data"), R"({"levelNo":"one"})");
}

}  // namespace
