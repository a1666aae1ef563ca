// The running game from the shipped data: first start, floor purchases with their level reports,
// saving only at pause and quit, a restart restoring everything, and the damaged-save cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSession.h"
#include "economy/FloorConfig.h"
#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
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

std::vector<std::pair<std::string, int>> LevelReports() {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : engine::PublisherAnalytics::Recorded())
        if (e.kind != "custom") out.emplace_back(e.kind, e.level);
    return out;
}

std::vector<std::string> KeysStartingWith(engine::PreferencesStore& store, const std::string& prefix) {
    std::vector<std::string> keys;
    for (const auto& entry : store.All())
        if (entry.key.rfind(prefix, 0) == 0) keys.push_back(entry.key);
    return keys;
}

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

    Floor* slot = session.tower().EmptyFloor();
    ASSERT_EQ(slot->Offers().size(), 1u);
    EXPECT_EQ(slot->Offers()[0], gm.ProgressionConfig().DefaultFirstFloor());
    EXPECT_EQ(slot->OfferPrice(), 0.0);

    session.StepSeconds(3);
    EXPECT_FALSE(store->HasKey("game-data"));
    session.engine().SetApplicationPaused(false);
    EXPECT_FALSE(store->HasKey("game-data"));
    session.engine().SetApplicationPaused(true);
    ASSERT_TRUE(store->HasKey("game-data"));
    const GameData saved = ReadGameData(store->GetString("game-data", ""));
    ASSERT_NE(saved.FirstTower(), nullptr);
    EXPECT_EQ(saved.FirstTower()->FloorCount(), 0);
    ASSERT_NE(saved.levelData, nullptr);
    EXPECT_EQ(WriteLevelData(*saved.levelData), WriteLevelData(*gm.GetFloorLayout(0)));
    EXPECT_EQ(gm.GetFloorLayout(0), gm.GetFloorLayout(0));  // parsed once
}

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
    for (const auto& offer : tower.EmptyFloor()->Offers())
        EXPECT_NE(offer->Id(), *gm.currentGameData.FirstTower()->floorData[0]->floorConfigId);

    const double price = tower.NextFloorPrice();
    ASSERT_GT(price, 0.0);
    CurrentGame::SetMoney(price - 1);
    EXPECT_FALSE(PlayerActions::BuyNextFloor(tower));
    EXPECT_EQ(tower.FloorCount(), 1);
    CurrentGame::SetMoney(price + 5);
    ASSERT_TRUE(PlayerActions::BuyNextFloor(tower, 1));
    EXPECT_EQ(tower.FloorCount(), 2);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
    EXPECT_EQ(LevelReports(), (std::vector<std::pair<std::string, int>>{
                                  {"level_started", 1}, {"level_completed", 1}, {"level_started", 2}}));
    EXPECT_GT(tower.GetFloor(1)->transform()->localPosition().y, 0.0f);
}

TEST_F(GameSessionTest, ARestartRestoresMoneyFloorsLevelsUpgradesAndManagers) {
    std::vector<int> levels;
    std::string upgradeId;
    {
        GameManager& gm = session.Launch();
        ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
        session.StepSeconds(4);
        idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
        CurrentGame::SetMoney(1e12);
        ASSERT_TRUE(PlayerActions::BuyProductLevel(*field.GetContainer(0), 0));
        ASSERT_TRUE(PlayerActions::BuyProductLevel(*field.GetContainer(1), 1));
        ASSERT_TRUE(PlayerActions::HireManager(field));
        ASSERT_FALSE(field.AvailableUpgrades().empty());
        upgradeId = field.AvailableUpgrades().front()->Id();
        ASSERT_TRUE(PlayerActions::BuyUpgrade(field, *field.AvailableUpgrades().front()));
        session.StepSeconds(20);  // customers buy; money changes
        levels = gm.currentGameData.FirstTower()->floorData[0]->productLevels;
    }
    const double money = CurrentGame::money();
    session.Quit();
    EXPECT_TRUE(store->HasKey("game-data"));

    engine::LogCapture log;
    GameManager& gm = session.Launch();
    EXPECT_TRUE(log.Contains("[DEBUG] Loaded exising data"));
    EXPECT_EQ(kavo::AnalyticsTally::Count(kavo::AnalyticsChannel::Manager, "LevelStarted_0"), 0u);
    EXPECT_EQ(CurrentGame::money(), money);
    ASSERT_EQ(session.tower().FloorCount(), 1);
    idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
    EXPECT_EQ(field.Record()->productLevels, levels);
    EXPECT_EQ(field.GetContainer(0)->Level(), levels[0]);
    EXPECT_TRUE(field.HasManager());
    EXPECT_EQ(field.Record()->purchasedUpgrades, std::vector<std::string>{upgradeId});
    for (const auto& offer : field.AvailableUpgrades()) EXPECT_NE(offer->Id(), upgradeId);
    EXPECT_EQ(gm.currentGameData.FirstTower()->floorData[0]->floorConfigId,
              gm.ProgressionConfig().DefaultFirstFloor()->Id());
}

TEST_F(GameSessionTest, AnUnreadableSaveIsKeptUnderABackupKeyAndANewGameStarts) {
    store->SetString("game-data", "{\"levelNo\":\"three\"");
    engine::LogCapture log;
    session.Launch();
    const auto backups = KeysStartingWith(*store, "game-data-unreadable-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(store->GetString(backups[0], ""), "{\"levelNo\":\"three\"");
    EXPECT_TRUE(log.Contains(backups[0]));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1u);
    EXPECT_EQ(session.tower().FloorCount(), 0);
    EXPECT_EQ(kavo::AnalyticsTally::Count(kavo::AnalyticsChannel::Manager, "LevelStarted_0"), 1u);
}

TEST_F(GameSessionTest, MoneyThatIsNotAUsableAmountStartsAtZeroAndIsKept) {
    for (const std::string text : {"NaN", "-5", "Infinity", "lots"}) {
        SCOPED_TRACE(text);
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
    saved.FirstTower()->floorData[0]->productLevels = {3};
    store->SetString("game-data", WriteGameData(saved));

    engine::LogCapture log;
    session.Launch();
    EXPECT_TRUE(log.Contains("holds 1 product levels for 2 products"));
    idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();
    EXPECT_EQ(field.Record()->productLevels, (std::vector<int>{3, 0}));
    EXPECT_EQ(field.GetContainer(1)->Level(), 0);
}

TEST_F(GameSessionTest, ASaveWithoutATowerStartsANewTowerKeepingTheLevel) {
    store->SetString("game-data", R"({"levelNo":4,"isLevelStarted":false,"levelData":null,"towerData":[]})");
    GameManager& gm = session.Launch();
    EXPECT_EQ(gm.currentGameData.levelNo, 4);
    EXPECT_EQ(session.tower().FloorCount(), 0);
    EXPECT_TRUE(KeysStartingWith(*store, "game-data-unreadable-").empty());
}

}  // namespace
