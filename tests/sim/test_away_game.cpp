// Earnings while away in the whole game: a profile left alone is offered its managed floors' rate
// times the capped time away, is paid nothing until it collects, keeps an uncollected offer, and
// is paid nothing when the clock moved back; the popup pays once or, after a rewarded video, twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testkit/GameSession.h"
#include "sim/Simulation.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "economy/EffectsSystem.h"
#include "game/AwayEarnings.h"
#include "game/Floor.h"
#include "idle/PlayField.h"
#include "records/CurrentGame.h"
#include "records/SavedGame.h"
#include "screens/AwayEarningsPopup.h"
#include "sdk/DummyManagers.h"
#include "sdk/KavoCore.h"

namespace {

nlohmann::ordered_json Play(engine::PreferencesStore& store, double seconds, bool autoplay, std::optional<double> away = std::nullopt) {
    content::SimulationOptions options;
    options.seconds = seconds;
    options.autoplay = autoplay;
    options.awaySeconds = away;
    return content::RunSimulation(options, store);
}

// What the stored profile's managed floors earn in `away` seconds: rate times the time, capped.
double ExpectedAwaySum(engine::PreferencesStore& store, double away) {
    engine::PlayerPrefs::SetStore(&store);
    const AwayRecord record = *AwayRecord::Load();
    const GameData game = *SavedGame::Load();
    engine::PlayerPrefs::SetStore(nullptr);
    double sum = 0;
    const auto& floors = game.FirstTower()->floorData;
    for (std::size_t i = 0; i < floors.size(); ++i)
        if (floors[i]->managerPurchased) sum += record.floors.at(i).IncomePerSecond() * std::min(away, 7200.0);
    return sum;
}

double PendingAmount(engine::PreferencesStore& store) { return AwayRecord::Read(store.GetString(AwayRecord::Key)).pending.amount; }

TEST(AwayGame, AProfileLeftThreeHoursIsOfferedTwoHoursOfItsManagedFloorsAndPaidWhenItCollects) {
    auto store = engine::PreferencesStore::Open(":memory:");
    const auto played = Play(*store, 240, true);
    ASSERT_TRUE(played["managers"][0].get<bool>()) << "the autoplayer hires the first floor's manager early";
    const double expected = ExpectedAwaySum(*store, 3 * 3600);
    ASSERT_GT(expected, 0);

    // Back after three hours, nobody collects: the offer waits, nothing was paid in.
    const auto idle = Play(*store, 5, false, 3 * 3600);
    EXPECT_NEAR(idle["away_seconds"].get<double>(), 3 * 3600 + 2, 1.0);  // the splash comes first
    EXPECT_EQ(idle["away_earned"], 0.0);
    EXPECT_NEAR(idle["money"].get<double>(), played["money"].get<double>() + idle["earned"].get<double>(), 1e-6);
    EXPECT_NEAR(PendingAmount(*store), expected, expected * 1e-12);

    // The next start offers it again (a short absence adds nothing), and the player collects it.
    const auto back = Play(*store, 5, true, 10);
    EXPECT_NEAR(back["away_earned"].get<double>(), expected, expected * 1e-12);
    EXPECT_EQ(PendingAmount(*store), 0.0);
    EXPECT_EQ(back["log_errors"], 0);
}

TEST(AwayGame, AManagerlessTowerOrAClockMovedBackEarnsNothing) {
    auto store = engine::PreferencesStore::Open(":memory:");
    Play(*store, 240, true);

    {
        engine::LogCapture log;
        const auto back = Play(*store, 5, true, -3600);
        EXPECT_NEAR(back["away_seconds"].get<double>(), -3600 + 2, 1.0);
        EXPECT_EQ(back["away_earned"], 0.0);
        EXPECT_TRUE(log.Contains("[AWAY] The clock is"));
    }

    // The same tower with its managers let go: the floors sold as well, but nobody runs them.
    auto game = nlohmann::json::parse(store->GetString(SavedGame::Key));
    for (auto& floor : game["towerData"][0]["floorData"]) floor["managerPurchased"] = false;
    store->SetString(SavedGame::Key, game.dump());
    const auto back = Play(*store, 5, false, 3 * 3600);
    EXPECT_GT(back["away_seconds"].get<double>(), 3 * 3600);
    EXPECT_EQ(PendingAmount(*store), 0.0);
}

class AwayPopup : public ::testing::Test {
protected:
    AwayPopup() : store(engine::PreferencesStore::Open(":memory:")), session(*store) {}
    AwayEarningsPopup& Popup() { return *session.engine().FindObjectOfType<AwayEarningsPopup>(); }

    std::unique_ptr<engine::PreferencesStore> store;
    testsupport::GameSession session;
};

// A rewarded video that fails.
class FailingAds final : public kavo::IAdManager {
public:
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return true; }
    bool IsRewardedAvailable() override { return true; }
    void ShowRewardedVideo(const std::string&, kavo::RewardedVideoResult callback) override { callback(false); }
    bool IsInterstitialAvailable() override { return false; }
    void ShowInterstitial(const std::string&, kavo::InterstitialVideoResult) override {}
    void LoadInterstitial() override {}
    void LoadBanner(const std::string&, float) override {}
    void DestroyBanner() override {}
    void ToggleBanner(bool) override {}
    void ToggleNoAds(bool) override {}
    bool NoAdsEnabled() override { return false; }
};

TEST_F(AwayPopup, ShowsTheOfferAndPaysItOnceOrTwiceAfterARewardedVideo) {
    struct Case {
        const char* button;
        bool videoFails;
        double paid;
    };
    for (const Case& c : {Case{"collect", false, 1500}, Case{"double", false, 3000}, Case{"double", true, 0}}) {
        SCOPED_TRACE(std::string(c.button) + (c.videoFails ? " (video fails)" : ""));
        store->DeleteAll();
        store->SetString(AwayRecord::Key, R"({"pending": {"seconds": 7260, "amount": 1500}})");
        GameManager& gm = session.Launch();
        FailingAds failing;
        kavo::KavoCore::SetAdManager(c.videoFails ? &failing : nullptr);
        session.Step(30);
        AwayEarningsPopup& popup = Popup();
        ASSERT_TRUE(popup.IsShown());
        EXPECT_EQ(popup._timeText->text(), "Away for 2 Hrs 1 Min");
        EXPECT_EQ(popup._amountText->text(), "+$1.5K");
        const double before = CurrentGame::money();

        ASSERT_TRUE((std::string(c.button) == "collect" ? popup.CollectButton() : popup.DoubleButton())->Click());
        session.Step(1);
        EXPECT_DOUBLE_EQ(CurrentGame::money() - before, c.paid);
        EXPECT_EQ(popup.IsShown(), c.paid == 0);
        EXPECT_EQ(gm.away.HasOffer(), c.paid == 0);
        session.Quit();
        kavo::KavoCore::SetAdManager(nullptr);
        // A quit before collecting keeps the offer.
        EXPECT_EQ(PendingAmount(*store), c.paid == 0 ? 1500.0 : 0.0);
    }
}

TEST_F(AwayPopup, AFloorUpgradeOnTheAwayCapRaisesIt) {
    session.Launch();
    ASSERT_TRUE(session.tower().PurchaseFloor(session.tower().GetNextFloorOffers(2).at(0)));  // the free first floor
    session.Step(2);
    idle::PlayField* field = session.tower().GetFloor(0)->Playfield();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->awayCapSeconds.Value(), 7200);  // the designers' base
    auto effect = std::make_shared<Kavo::EffectsSystem::Effect>(
        "Longer absences", "", std::vector<Kavo::EffectsSystem::Modifier>{{"away_cap", 3600, Kavo::EffectsSystem::Modifier::Type::Fixed}});
    Kavo::EffectsSystem::EffectsSystem::AddEffect(effect, field);
    EXPECT_EQ(field->awayCapSeconds.Value(), 10800);
}

}  // namespace
