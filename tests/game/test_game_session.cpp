// The running game from the shipped data: first start, floor purchases with their level reports,
// saving only at pause and quit, a restart restoring everything, and the damaged-save cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testkit/GameSession.h"
#include "economy/FloorConfig.h"
#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/platform/PublisherAnalytics.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/PlayerActions.h"
#include "records/RecordText.h"
#include "records/SavedGame.h"
#include "engine/Transform.h"
#include "engine/GameObject.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "sdk/AnalyticsTally.h"

namespace {

using testsupport::GameSession;

// Drops the "custom" events and keeps the recorded order, so a comparison with the whole list also
// fails on an extra, missing or reordered level report.
std::vector<std::pair<std::string, int>> LevelReports() {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : engine::PublisherAnalytics::Recorded())
        if (e.kind != "custom") out.emplace_back(e.kind, e.level);
    return out;
}

// rfind with start position 0 can only match at the very beginning, which makes it a starts-with
// test. Backup keys carry a suffix after the prefix, so the tests look them up this way.
std::vector<std::string> KeysStartingWith(engine::PreferencesStore& store, const std::string& prefix) {
    std::vector<std::string> keys;
    for (const auto& entry : store.All())
        if (entry.key.rfind(prefix, 0) == 0) keys.push_back(entry.key);
    return keys;
}

// The store is declared before the session because the session is built from it: members are
// constructed in this order and destroyed in reverse, so the store outlives the session. It also
// stays in place across Quit and Launch, which is how the tests play a restart.
class GameSessionTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    GameSession session{*store};
};

TEST_F(GameSessionTest, FirstStartOffersTheFreeFirstFloorAndSavesOnlyWhenPaused) {
    GameManager& gm = session.Launch();
    EXPECT_EQ(kavo::AnalyticsTally::Count(kavo::AnalyticsChannel::Manager, "LevelStarted_0"), 1u);
    EXPECT_EQ(session.tower().FloorCount(), 0);
    EXPECT_EQ(CurrentGame::money(), 0.0);

    // A new game has no money, so the single offer has to cost 0 or the player could never begin.
    Floor* slot = session.tower().EmptyFloor();
    ASSERT_EQ(slot->Offers().size(), 1u);
    EXPECT_EQ(slot->Offers()[0], gm.ProgressionConfig().DefaultFirstFloor());
    EXPECT_EQ(slot->OfferPrice(), 0.0);

    // Neither three seconds of play nor the resume notification may write the save. Both checks
    // have to come before the pause, since that creates the key.
    session.StepSeconds(3);
    EXPECT_FALSE(store->HasKey("game-data"));
    session.engine().SetApplicationPaused(false);
    EXPECT_FALSE(store->HasKey("game-data"));
    session.engine().SetApplicationPaused(true);
    ASSERT_TRUE(store->HasKey("game-data"));
    // The save is read back through the game's own reader: a tower without floors must still be
    // written as a tower, not left out.
    const GameData saved = ReadGameData(store->GetString("game-data", ""));
    ASSERT_NE(saved.FirstTower(), nullptr);
    EXPECT_EQ(saved.FirstTower()->FloorCount(), 0);
    ASSERT_NE(saved.levelData, nullptr);
    EXPECT_EQ(WriteLevelData(*saved.levelData), WriteLevelData(*gm.GetFloorLayout(0)));
    EXPECT_EQ(gm.GetFloorLayout(0), gm.GetFloorLayout(0));  // parsed once
}

// Follows two purchases: the free one with an empty wallet, then a paid one tried just below and
// just above its price.
TEST_F(GameSessionTest, BuyingFloorsPaysTheirPriceAndReportsTheLevels) {
    GameManager& gm = session.Launch();
    Tower& tower = session.tower();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(tower));
    EXPECT_EQ(tower.FloorCount(), 1);
    EXPECT_EQ(LevelReports(), (std::vector<std::pair<std::string, int>>{{"level_started", 1}}));
    EXPECT_FALSE(tower.EmptyFloor()->gameObject()->activeInHierarchy());  // hidden until the floor opens

    // The construction slot returns on top of the new floor after the unlock animation.
    session.StepSeconds(4);
    EXPECT_TRUE(tower.EmptyFloor()->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(tower.EmptyFloor()->transform()->localPosition().y, tower.CurrentHeight());
    ASSERT_EQ(tower.EmptyFloor()->Offers().size(), 2u);
    // The shop already standing in the tower must not be offered a second time.
    for (const auto& offer : tower.EmptyFloor()->Offers())
        EXPECT_NE(offer->Id(), *gm.currentGameData.FirstTower()->floorData[0]->floorConfigId);

    const double price = tower.NextFloorPrice();
    ASSERT_GT(price, 0.0);
    // One below the price must be refused without adding a floor. With price + 5 the purchase goes
    // through and 5 is left, compared with a small tolerance because adding and subtracting a
    // large price can round.
    CurrentGame::SetMoney(price - 1);
    EXPECT_FALSE(PlayerActions::BuyNextFloor(tower));
    EXPECT_EQ(tower.FloorCount(), 1);
    CurrentGame::SetMoney(price + 5);
    ASSERT_TRUE(PlayerActions::BuyNextFloor(tower, 1));
    EXPECT_EQ(tower.FloorCount(), 2);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
    // The second purchase first completes level 1 and then starts level 2, so the level number
    // follows the floor count. The list still begins with the report of the first purchase, as it
    // holds everything since the launch.
    EXPECT_EQ(LevelReports(),
              (std::vector<std::pair<std::string, int>>{{"level_started", 1}, {"level_completed", 1}, {"level_started", 2}}));
    EXPECT_GT(tower.GetFloor(1)->transform()->localPosition().y, 0.0f);
}


// A floor bought while the slot is still dropping back onto the tower (its return tween runs
// for 0.85 s once the previous floor has opened): once everything has settled, the slot stands
// shown on top of the tower, whatever the moment of the purchase.
TEST_F(GameSessionTest, TheSlotEndsOnTopWhenAFloorIsBoughtDuringItsReturn) {
    // The first four moments fall inside the 0.85 s return and 2.0 lies after its end, so the
    // settled case is covered too.
    for (const double afterReturn : {0.0, 0.2, 0.5, 0.8, 2.0}) {
        SCOPED_TRACE(afterReturn);
        // Each moment gets its own store and session; a shared one would carry the floors of the
        // previous pass into the next.
        auto freshStore = engine::PreferencesStore::Open(":memory:");
        GameSession fresh{*freshStore};
        fresh.Launch();
        Tower& tower = fresh.tower();
        ASSERT_TRUE(PlayerActions::BuyNextFloor(tower));
        // Steps single frames so that afterReturn counts from the first frame in which the slot is
        // shown. The limit of 600 frames ends the loop if the slot never appears, and the
        // assertion below then reports it.
        for (int frame = 0; frame < 600 && !tower.EmptyFloor()->gameObject()->activeInHierarchy(); ++frame) fresh.Step(1);
        ASSERT_TRUE(tower.EmptyFloor()->gameObject()->activeInHierarchy());
        fresh.StepSeconds(afterReturn);
        CurrentGame::SetMoney(tower.NextFloorPrice());
        ASSERT_TRUE(PlayerActions::BuyNextFloor(tower, 1));
        // Leaves time for the second floor to open and the slot to return once more before its
        // final place is checked.
        fresh.StepSeconds(8);
        Floor* slot = tower.EmptyFloor();
        EXPECT_TRUE(slot->gameObject()->activeInHierarchy());
        EXPECT_FLOAT_EQ(slot->transform()->localPosition().y, tower.CurrentHeight());
    }
}

TEST_F(GameSessionTest, ARestartRestoresMoneyFloorsLevelsUpgradesAndManagers) {
    std::vector<int> levels;
    std::string upgradeId;
    {
        // The references to the manager and the field end with this block, so nothing below can
        // reach into the first session after it has quit.
        GameManager& gm = session.Launch();
        ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
        session.StepSeconds(4);
        idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
        // Enough for every purchase below, so a refusal there cannot come from a lack of money.
        CurrentGame::SetMoney(1e12);
        ASSERT_TRUE(PlayerActions::BuyProductLevel(*field.GetContainer(0), 0));
        ASSERT_TRUE(PlayerActions::BuyProductLevel(*field.GetContainer(1), 1));
        ASSERT_TRUE(PlayerActions::HireManager(field));
        ASSERT_FALSE(field.AvailableUpgrades().empty());
        upgradeId = field.AvailableUpgrades().front()->Id();
        ASSERT_TRUE(PlayerActions::BuyUpgrade(field, *field.AvailableUpgrades().front()));
        session.StepSeconds(20);  // customers buy; money changes
        // Copied by value after the last purchase, because the record belongs to the session that
        // is about to quit.
        levels = gm.currentGameData.FirstTower()->floorData[0]->productLevels;
    }
    // Taken after the last step and before Quit. The comparison after the restart is exact, so the
    // stored text has to bring back the very same double.
    const double money = CurrentGame::money();
    session.Quit();
    EXPECT_TRUE(store->HasKey("game-data"));

    // Capturing starts after Quit, so only the second launch is searched. The misspelt word is
    // part of the expected message and has to match it letter by letter.
    engine::LogCapture log;
    GameManager& gm = session.Launch();
    EXPECT_TRUE(log.Contains("[DEBUG] Loaded exising data"));
    // A loaded game must not report the start of level 0 again; the count of 0 also shows that the
    // first session's report is not carried over.
    EXPECT_EQ(kavo::AnalyticsTally::Count(kavo::AnalyticsChannel::Manager, "LevelStarted_0"), 0u);
    EXPECT_EQ(CurrentGame::money(), money);
    ASSERT_EQ(session.tower().FloorCount(), 1);
    idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
    // The levels are checked in the saved record and in the live container, since a restored
    // record alone would not prove that the products on the floor were set from it.
    EXPECT_EQ(field.Record()->productLevels, levels);
    EXPECT_EQ(field.GetContainer(0)->Level(), levels[0]);
    EXPECT_TRUE(field.HasManager());
    EXPECT_EQ(field.Record()->purchasedUpgrades, std::vector<std::string>{upgradeId});
    for (const auto& offer : field.AvailableUpgrades()) EXPECT_NE(offer->Id(), upgradeId);
    EXPECT_EQ(gm.currentGameData.FirstTower()->floorData[0]->floorConfigId, gm.ProgressionConfig().DefaultFirstFloor()->Id());
}

// The text lacks its closing brace and has a word where a number belongs, so nothing can be kept
// from it: the result is a new game with its level 0 report.
TEST_F(GameSessionTest, AnUnreadableSaveIsKeptUnderABackupKeyAndANewGameStarts) {
    store->SetString("game-data", "{\"levelNo\":\"three\"");
    engine::LogCapture log;
    session.Launch();
    const auto backups = KeysStartingWith(*store, "game-data-unreadable-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(store->GetString(backups[0], ""), "{\"levelNo\":\"three\"");
    EXPECT_TRUE(log.Contains(backups[0]));
    // One error line in total, and it names the backup key, so the log tells where the original
    // text went.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1u);
    EXPECT_EQ(session.tower().FloorCount(), 0);
    EXPECT_EQ(kavo::AnalyticsTally::Count(kavo::AnalyticsChannel::Manager, "LevelStarted_0"), 1u);
}

TEST_F(GameSessionTest, MoneyThatIsNotAUsableAmountStartsAtZeroAndIsKept) {
    // Covers text that is no number at all as well as values a wallet cannot hold: not-a-number, a
    // negative amount and infinity.
    for (const std::string text : {"NaN", "-5", "Infinity", "lots"}) {
        SCOPED_TRACE(text);
        // Clears the backup of the previous text; otherwise the count of exactly one backup below
        // would fail from the second pass on.
        store->DeleteAll();
        store->SetString("MoneyDouble", text);
        engine::LogCapture log;
        session.Launch();
        EXPECT_EQ(CurrentGame::money(), 0.0);
        const auto backups = KeysStartingWith(*store, "MoneyDouble-unreadable-");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(store->GetString(backups[0], ""), text);
        EXPECT_TRUE(log.Contains(text));
        session.Quit();
    }
}

TEST_F(GameSessionTest, ASavedFloorWithTooFewProductLevelsStartsTheMissingOnesAtZero) {
    session.Launch();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    session.Quit();
    GameData saved = ReadGameData(store->GetString("game-data", ""));
    // The shop has two products, but the edited save lists one level. On load {3} has to become
    // {3, 0}: the known level stays and the missing one is filled in at the end.
    saved.FirstTower()->floorData[0]->productLevels = {3};
    store->SetString("game-data", WriteGameData(saved));

    engine::LogCapture log;
    session.Launch();
    EXPECT_TRUE(log.Contains("holds 1 product levels for 2 products"));
    idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
    EXPECT_EQ(field.Record()->productLevels, (std::vector<int>{3, 0}));
    EXPECT_EQ(field.GetContainer(1)->Level(), 0);
}

// A damaged save starts the game with what can be kept, the original under a backup key and one
// error line saying what was done; the quit save then holds the repaired game, which starts clean.
TEST_F(GameSessionTest, ADamagedSaveKeepsItsProgressAndTheOriginalText) {
    session.Launch();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    CurrentGame::SetMoney(1e12);
    ASSERT_TRUE(PlayerActions::BuyProductLevel(*session.tower().GetFloor(0)->Playfield()->GetContainer(0), 0));
    // A level other than the default 0, so the cases below can tell a kept level from a reset one.
    session.manager().currentGameData.levelNo = 3;
    session.Quit();
    const std::string sound = store->GetString("game-data", "");
    const std::string firstShop = *ReadGameData(sound).FirstTower()->floorData[0]->floorConfigId;
    const std::vector<int> levels = ReadGameData(sound).FirstTower()->floorData[0]->productLevels;
    // Damages one spot in a copy of the sound save, at the first match only. A missing match is
    // reported as a failure, as the case would otherwise run on undamaged text and test nothing.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sound;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // These strings have to match the writer's output exactly, without spaces and with the two
    // levels in order, or the replacement finds nothing.
    const std::string shopMember = "\"floorConfigId\":\"" + firstShop + "\"";
    const std::string levelsMember = "\"productLevels\":[" + std::to_string(levels[0]) + "," + std::to_string(levels[1]) + "]";

    struct Case {
        const char* name;
        std::string text;
        int floors;               // floors of the started tower
        std::vector<int> levels;  // of floor 0, when there is one
        const char* said;         // in the error line
    };
    // The layout case keeps the JSON well formed: "width":5 would become "width":"wide","was":5,
    // so only the type of one member is wrong. A level of -1 in the expected list stands for the
    // product's maximum, which is known only once the game runs.
    const Case cases[] = {
        {"renamed shop", replaced(shopMember, "\"floorConfigId\":\"old_shop\""), 1, levels, "the shop \"old_shop\" is not in the game"},
        {"null shop", replaced(shopMember, "\"floorConfigId\":null"), 1, levels, "the shop null is not in the game"},
        {"a path as shop", replaced(shopMember, "\"floorConfigId\":\"../../etc/passwd\""), 1, levels, "\"../../etc/passwd\""},
        {"level beyond the maximum", replaced(levelsMember, "\"productLevels\":[2147483647,-4]"), 1, {-1, 0}, "at level 2147483647"},
        {"no tower", R"({"levelNo":3,"isLevelStarted":false,"levelData":null,"towerData":[]})", 0, {}, "level 3 is kept"},
        {"empty object", "{}", 0, {}, "it has no tower"},
        {"negative level", replaced("\"levelNo\":3", "\"levelNo\":-7"), 1, levels, "the player level -7 is below 0"},
        {"unreadable layout", replaced("\"width\":", "\"width\":\"wide\",\"was\":"), 1, levels, "/levelData/width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->DeleteAll();
        store->SetString("game-data", c.text);
        // Money has its own key, so damage to the game data must leave this amount untouched.
        store->SetString("MoneyDouble", "1234.5");
        engine::LogCapture log;
        GameManager& gm = session.Launch();
        const auto backups = KeysStartingWith(*store, "game-data-unreadable-");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(store->GetString(backups[0], ""), c.text);
        ASSERT_EQ(log.CountLevel(engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(backups[0]));
        EXPECT_TRUE(log.Contains(c.said));
        EXPECT_EQ(CurrentGame::money(), 1234.5);
        // The level is lost only where the save has none or a negative one; in the other cases it
        // stays 3. The names are compared as std::string because == on two char pointers would
        // compare addresses.
        const bool levelLost = c.name == std::string("empty object") || c.name == std::string("negative level");
        EXPECT_EQ(gm.currentGameData.levelNo, levelLost ? 0 : 3);
        ASSERT_EQ(session.tower().FloorCount(), c.floors);
        // Skips the two cases whose text has no layout object: the empty object and the save with
        // a null layout.
        if (c.text.find("\"levelData\":{") != std::string::npos) {  // kept, or the shipped one in its place
            ASSERT_NE(gm.currentGameData.levelData, nullptr);
            EXPECT_EQ(WriteLevelData(*gm.currentGameData.levelData), WriteLevelData(*gm.GetFloorLayout(0)));
        }
        if (c.floors > 0) {
            idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
            std::vector<int> expected = c.levels;
            // Puts in the real maximum for -1: the saved levels 2147483647 and -4 are pulled into
            // range as the maximum and 0.
            if (expected[0] < 0) expected[0] = field.GetContainer(0)->MaxLevel();
            EXPECT_EQ(field.Record()->productLevels, expected);
            // A shop the game does not know is replaced by the default first one, while the floor
            // and its product levels stay.
            EXPECT_EQ(field.FloorConfig()->Id(), gm.ProgressionConfig().DefaultFirstFloor()->Id());
        }
        session.Quit();

        // The second launch reads what Quit has just written. No error and still a single backup
        // show that the repair was saved and is not repeated at each start.
        engine::LogCapture again;
        session.Launch();
        EXPECT_EQ(again.CountLevel(engine::LogLevel::Error), 0u);
        EXPECT_EQ(KeysStartingWith(*store, "game-data-unreadable-").size(), 1u);
        EXPECT_EQ(session.tower().FloorCount(), c.floors);
        session.Quit();
    }
}

TEST_F(GameSessionTest, MoneyStoredAsANumberIsReadAsThatNumber) {
    // Each case stores the amount under the money key with a numeric type instead of text.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"integer", [&] { store->SetInt("MoneyDouble", 1500); }},
        {"float", [&] { store->SetFloat("MoneyDouble", 2.5f); }},
    };
    // Matched to the cases by index. 2.5 has an exact float form, so widening it to double allows
    // an exact comparison.
    const double expected[] = {1500, 2.5};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].first);
        store->DeleteAll();
        cases[i].second();
        engine::LogCapture log;
        session.Launch();
        EXPECT_EQ(CurrentGame::money(), expected[i]);
        // The value is used, yet the original entry is still backed up; after Quit the key holds
        // the amount as text.
        ASSERT_EQ(KeysStartingWith(*store, "MoneyDouble-unreadable-").size(), 1u);
        EXPECT_TRUE(log.Contains("stored as a number"));
        session.Quit();
        EXPECT_EQ(store->GetString("MoneyDouble", ""), CurrentGame::MoneyText(expected[i]));
    }
}

TEST_F(GameSessionTest, ASoundSaveLoadsWithoutBackupOrError) {
    session.Launch();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    session.Quit();
    // No time is stepped between the second launch and its Quit, so loading and saving again has
    // to reproduce this text character for character.
    const std::string text = store->GetString("game-data", "");
    engine::LogCapture log;
    session.Launch();
    session.Quit();
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0u);
    EXPECT_TRUE(KeysStartingWith(*store, "game-data-unreadable-").empty());
    EXPECT_EQ(store->GetString("game-data", ""), text);
}

TEST_F(GameSessionTest, TheWalletRefusesAmountsThatAreNotNumbersOrWouldLeaveItsRange) {
    GameManager& gm = session.Launch();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double max = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        double start;
        // Earning is judged by the balance and the error count alone, so those lambdas return a
        // fixed true to fit the same table as spending and asking.
        std::function<bool()> act;  // what the call returned (true for an earn)
        bool accepted;
        double after;
        std::size_t errors;
    };
    // Earning max on top of max would overflow to infinity, so the balance stays at max with one
    // error. Earning a negative amount is ignored without an error, while spending one is refused
    // with an error. Being short of money, as with 11 out of 10, is an ordinary refusal and logs
    // nothing. Infinity is refused even when the balance itself is infinite.
    const Case cases[] = {
        {"earn infinity", 10,
         [&] {
             gm.EarnCurrency(inf, {}, false);
             return true;
         },
         true, 10, 1},
        {"earn NaN", 10,
         [&] {
             gm.EarnCurrency(nan, {}, false);
             return true;
         },
         true, 10, 1},
        {"earn a negative amount", 10,
         [&] {
             gm.EarnCurrency(-5, {}, false);
             return true;
         },
         true, 10, 0},
        {"earn past the range", max,
         [&] {
             gm.EarnCurrency(max, {}, false);
             return true;
         },
         true, max, 1},
        {"earn", 10,
         [&] {
             gm.EarnCurrency(5, {}, false);
             return true;
         },
         true, 15, 0},
        {"spend a negative amount", 10, [&] { return gm.SpendCurrency(-50); }, false, 10, 1},
        {"spend NaN", 10, [&] { return gm.SpendCurrency(nan); }, false, 10, 1},
        {"spend infinity", inf, [&] { return gm.SpendCurrency(inf); }, false, inf, 1},
        {"spend all", 10, [&] { return gm.SpendCurrency(10); }, true, 0, 0},
        {"spend one more", 10, [&] { return gm.SpendCurrency(11); }, false, 10, 0},
        {"has NaN", 10, [&] { return gm.HasCurrency(nan); }, false, 10, 0},
        {"has infinity", inf, [&] { return gm.HasCurrency(inf); }, false, inf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the capture begins, so that only messages from the call under test are
        // counted.
        CurrentGame::SetMoney(c.start);
        engine::LogCapture log;
        EXPECT_EQ(c.act(), c.accepted);
        EXPECT_EQ(CurrentGame::money(), c.after);
        EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), c.errors);
    }
}

TEST_F(GameSessionTest, AFloorPricedBeyondTheRangeOfADoubleCannotBeBought) {
    GameManager& gm = session.Launch();
    Tower& tower = session.tower();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(tower));
    // An ordinary tower must not count as finished; this gives the later TopReached check its
    // meaning.
    EXPECT_FALSE(tower.TopReached());
    // A save of a tower so tall that the next floor's price passes the range of a double.
    int height = 1;
    while (height < 2000 && std::isfinite(gm.ProgressionConfig().NextFloorPrice(height))) ++height;
    // Here height is the smallest floor count whose next price is no longer finite, unless the
    // search ran into its limit, in which case there is nothing to test.
    if (height == 2000) GTEST_SKIP() << "the shipped prices stay finite up to 2000 floors";
    GameData tall = GameData::CreateDefault();
    // Every floor gets its own copy of the bought floor's record rather than sharing one object.
    // This has to happen before Quit, while the running game's data is still there to copy from.
    for (int i = 0; i < height; ++i)
        tall.FirstTower()->floorData.push_back(std::make_shared<FloorData>(*gm.currentGameData.FirstTower()->floorData[0]));
    // Quit writes its own save, so the tall tower is stored only afterwards; in the other order it
    // would be overwritten.
    session.Quit();
    store->SetString("game-data", WriteGameData(tall));
    // Even the largest finite balance must not buy the floor, and it has to come through the
    // refused purchase unchanged.
    store->SetString("MoneyDouble", CurrentGame::MoneyText(std::numeric_limits<double>::max()));

    session.Launch();
    ASSERT_EQ(session.tower().FloorCount(), height);
    EXPECT_FALSE(std::isfinite(session.tower().NextFloorPrice()));
    EXPECT_TRUE(session.tower().TopReached());
    EXPECT_FALSE(PlayerActions::BuyNextFloor(session.tower()));
    EXPECT_EQ(session.tower().FloorCount(), height);
    EXPECT_EQ(CurrentGame::money(), std::numeric_limits<double>::max());
}

TEST_F(GameSessionTest, TheStoredVibrationSwitchHoldsFromTheFirstFrame) {
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        store->SetInt("vibrate-state", stored);
        // Set to the opposite of the stored switch: with 0 stored, haptics start out enabled. The
        // check after Launch can therefore pass only if the launch applied the stored value.
        engine::Haptics::SetEnabled(stored == 0);  // as the previous session left it
        GameManager& gm = session.Launch();
        EXPECT_EQ(engine::Haptics::Enabled(), stored == 1);
        // The total keeps running across both passes, so only the difference is compared: one
        // pulse for the earning when the switch is on, none when it is off.
        const auto before = engine::Haptics::Total();
        gm.EarnCurrency(5, {}, false);
        EXPECT_EQ(engine::Haptics::Total() - before, stored == 1 ? 1u : 0u);
        session.Quit();
    }
}

}  // namespace
