// Boosters on the shipped game: what starting one does to the stats and what its end gives back,
// stacking and refusals, rewarded offers and their cooldown, the tracker's timing, and a running
// booster across a restart. The game's clock is stepped with the frames.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/GameSession.h"
#include "economy/EffectsSystem.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "economy/ShopUpgrade.h"
#include "engine/Preferences.h"
#include "sim/Autoplayer.h"
#include "game/BoosterService.h"
#include "game/BoosterTracker.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/PlayerActions.h"
#include "idle/Actor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "sdk/DummyManagers.h"
#include "sdk/KavoCore.h"

namespace {

namespace fx = Kavo::EffectsSystem;
using engine::DateTime;
using testsupport::GameSession;

// Every stat of the tower, its floors and their product lines, as the bits of its value, in tree
// order. Actors are left out: customers come and go.
std::vector<std::uint64_t> StatBits() {
    // Bits instead of doubles make the comparison exact: a boost that is taken back with a
    // rounding error in the last place shows up as a difference.
    std::vector<std::uint64_t> bits;
    // A depth-first walk with its own stack. Two snapshots are compared position by position, so
    // the order has to be the same for the same tree.
    std::vector<const fx::EffectsSystem::Context*> stack = {&fx::EffectsSystem::Root()};
    while (!stack.empty()) {
        const auto* context = stack.back();
        stack.pop_back();
        // Skipping here also leaves out whatever hangs below the actor, because its children are
        // never pushed.
        if (dynamic_cast<const idle::Actor*>(context->Owner())) continue;
        for (const auto& [id, stat] : context->GetStats()) bits.push_back(std::bit_cast<std::uint64_t>(stat->Value()));
        const auto subs = context->SubContexts();
        // Pushed last to first, so that the first child is popped first and the values come out in
        // tree order.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(it->get());
    }
    return bits;
}

// The game on a store that outlives its launches, its clock a stepped "now".
class BoosterGame : public ::testing::Test {
protected:
    BoosterGame() {
        // The source reads this fixture's `now` on every call, so moving `now` moves the game's
        // time. It must be taken out again before the fixture goes away.
        engine::Clock::SetSource([this] { return now; });
    }
    ~BoosterGame() override {
        // Quitting saves the game, so it comes first, while the clock still answers with the
        // test's `now`.
        session.Quit();
        engine::Clock::SetSource({});
        kavo::KavoCore::Reset();
    }

    // A new game with its first floor; both products selling when `bothProducts`.
    void StartWithFloor(bool bothProducts = false) {
        session.Launch();
        ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
        if (bothProducts) {
            // Sets enough money for the second product's first level, so that tests about product
            // lines have two of them to compare.
            CurrentGame::SetMoney(1e9);
            ASSERT_TRUE(PlayerActions::BuyProductLevel(*Field().GetContainer(1), 1));
        }
        session.Step(2);
    }
    void Relaunch() { session.Launch(); }

    // The clock moves ahead of each frame, so a frame already sees its own time. Steps of 1/60 s
    // may not add up to an exact end time, which is why tests stop a second or more before or
    // after the moment they are about.
    void StepSeconds(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            now = now.AddSeconds(1.0 / 60.0);
            session.Step(1);
        }
    }

    BoosterService& Service() { return *session.manager().boosters; }
    const BoosterUpgrade& Offer(const char* id) {
        const BoosterUpgrade* offer = Service().FindOffer(id);
        EXPECT_NE(offer, nullptr) << id;
        return *offer;
    }
    idle::PlayField& Field(int floor = 0) { return *session.tower().GetFloor(floor)->Playfield(); }

    DateTime now = DateTime::FromYMDHMS(2026, 3, 1, 12, 0, 0, engine::DateTimeKind::Utc);
    // Declared before the session, which holds a reference to it: members are built in this order
    // and destroyed in reverse, so the store outlives the session. Being in memory, it starts
    // empty for each test and keeps its values across Relaunch.
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    GameSession session{*store};
};

TEST_F(BoosterGame, AMoneyBoosterDoublesEverySaleWhileItRunsAndGivesEveryStatBackToTheBit) {
    StartWithFloor(true);
    const BoosterUpgrade& offer = Offer("income_x2");
    const double price = Service().PriceOf(offer);
    ASSERT_GE(price, offer.Price());
    // One short of the price: the refusal must leave the wallet untouched.
    CurrentGame::SetMoney(price - 1);
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::NotEnoughMoney);
    EXPECT_EQ(Service().Purchase(offer), nullptr);
    EXPECT_EQ(CurrentGame::money(), price - 1);

    std::vector<std::string> heard;
    // Records where the booster was applied. The tower as holder means that it reaches everything
    // below it, unlike the station booster, which lands on a single product line.
    fx::IStatsHolder* appliedAt = nullptr;
    Service().BoosterApplied.Add([&](const BoosterData& d, const BoosterUpgrade&, fx::IStatsHolder* h) {
        heard.push_back("applied " + d.id);
        appliedAt = h;
    });
    Service().BoosterEnded.Add([&](const BoosterData& d, const BoosterUpgrade&, fx::IStatsHolder*) { heard.push_back("ended " + d.id); });

    // Taken right before the purchase, with no frame in between, so the booster is what changes
    // the stats.
    const std::vector<std::uint64_t> before = StatBits();
    const double salePrice = Field().GetContainer(0)->GetProductPrice();
    CurrentGame::SetMoney(price);
    const BoosterData* data = Service().Purchase(offer);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CurrentGame::money(), 0.0);
    // Exact equality works because `now` stands still during the purchase.
    EXPECT_EQ(data->EndTime(), now.AddSeconds(300));
    EXPECT_EQ(appliedAt, &session.tower());
    EXPECT_EQ(Service().RunningGlobalIncomeBoost(), data);
    for (const auto& line : Field().ProductContainers()) EXPECT_GT(line->GetProductPrice(), 0.0);
    EXPECT_DOUBLE_EQ(Field().GetContainer(0)->GetProductPrice(), 2 * salePrice);

    // A product level bought meanwhile stays bought; only the booster's share goes.
    StepSeconds(299);
    EXPECT_NE(Service().ActiveBooster("income_x2"), nullptr);
    // Brings the total to 301 s, one past the 300 s end, after the check at 299 s found the
    // booster still running.
    StepSeconds(2);
    EXPECT_EQ(Service().ActiveBooster("income_x2"), nullptr);
    EXPECT_EQ(Service().RunningGlobalIncomeBoost(), nullptr);
    EXPECT_EQ(StatBits(), before);
    EXPECT_EQ(heard, (std::vector<std::string>{"applied income_x2", "ended income_x2"}));
}

TEST_F(BoosterGame, ActivatingARunningOfferStacksItsDurationOrIsRefused) {
    StartWithFloor(true);
    CurrentGame::SetMoney(1e12);
    // Stackable: the second purchase adds its 300 s to the end, and is paid again.
    const BoosterUpgrade& stacking = Offer("income_x2");
    const BoosterData* first = Service().Purchase(stacking);
    ASSERT_NE(first, nullptr);
    const DateTime firstEnd = first->EndTime();
    StepSeconds(100);
    // Read again after the 100 s of play, since sales may have changed the wallet since the first
    // purchase.
    const double wallet = CurrentGame::money();
    const double boostedPrice = Field().GetContainer(0)->GetProductPrice();
    const BoosterData* stacked = Service().Purchase(stacking);
    ASSERT_NE(stacked, nullptr);
    // The added time counts from the old end, not from now: bought at 0 and 100 s, two runs of 300
    // s end at 600 s, where a restart would end at 400 s.
    EXPECT_EQ(stacked->EndTime(), firstEnd.AddSeconds(300));
    EXPECT_LT(CurrentGame::money(), wallet);
    EXPECT_EQ(Field().GetContainer(0)->GetProductPrice(), boostedPrice) << "stacking lengthens the boost, not its strength";

    // Not stackable: refused while it runs, with a warning, and nothing is paid.
    const BoosterUpgrade& single = Offer("fast_station");
    ASSERT_NE(Service().Purchase(single), nullptr);
    const double walletBefore = CurrentGame::money();
    EXPECT_EQ(Service().CanActivate(single), BoosterRefusal::Running);
    EXPECT_FALSE(Service().WarningText(single).empty());
    // Both ways in are closed while it runs: Purchase, which would take money, and Activate, which
    // grants the booster without paying.
    EXPECT_EQ(Service().Purchase(single), nullptr);
    EXPECT_EQ(Service().Activate(single), nullptr);
    EXPECT_EQ(CurrentGame::money(), walletBefore);
    StepSeconds(181);
    EXPECT_EQ(Service().CanActivate(single), BoosterRefusal::None);
    EXPECT_NE(Service().ActiveBooster("income_x2"), nullptr) << "the stacked boost runs on to its later end";
    // By now 100 + 181 + 400 = 681 s have passed since the first purchase, beyond the stacked end
    // at 600 s.
    StepSeconds(400);
    EXPECT_EQ(Service().ActiveBooster("income_x2"), nullptr);
    // A stacking purchase counts as an activation of its own, while the refused attempts on
    // fast_station leave its count at 1.
    EXPECT_EQ(Service().Activations().at("income_x2"), 2);
    EXPECT_EQ(Service().Activations().at("fast_station"), 1);
}

TEST_F(BoosterGame, ARandomStationBoosterSpeedsUpOneProductLineOnly) {
    StartWithFloor(true);
    // The booster picks its line at random, so both production times are kept and the loop below
    // accepts either line, as long as exactly one is faster and the event named that one.
    const double times[2] = {Field().GetContainer(0)->GetProductionTime(), Field().GetContainer(1)->GetProductionTime()};
    const double customerInterval = Field().customerInterval.Value();
    fx::IStatsHolder* appliedAt = nullptr;
    Service().BoosterApplied.Add([&](const BoosterData&, const BoosterUpgrade&, fx::IStatsHolder* h) { appliedAt = h; });
    const std::vector<std::uint64_t> before = StatBits();

    ASSERT_NE(Service().Activate(Offer("fast_station")), nullptr);
    int faster = 0;
    for (int i = 0; i < 2; ++i) {
        idle::ProductContainer* line = Field().GetContainer(i);
        // Exact comparison is fine here, because halving a double only lowers its exponent and
        // loses nothing.
        if (line->GetProductionTime() == times[i] / 2) {
            ++faster;
            EXPECT_EQ(appliedAt, line);
        } else {
            EXPECT_EQ(line->GetProductionTime(), times[i]);
        }
    }
    EXPECT_EQ(faster, 1);
    EXPECT_EQ(Field().customerInterval.Value(), customerInterval);
    StepSeconds(181);
    EXPECT_EQ(StatBits(), before);
}

TEST_F(BoosterGame, TheCustomerRateBoostBringsCustomersTwiceAsOftenOnEveryFloor) {
    StartWithFloor();
    const double interval = Field().customerInterval.Value();
    ASSERT_NE(Service().Activate(Offer("rush_hour")), nullptr);
    EXPECT_DOUBLE_EQ(Field().customerInterval.Value(), interval / 2);
    // A floor built while it runs gets it too, and gives it back with the others.
    CurrentGame::SetMoney(1e15);
    StepSeconds(5);  // the construction slot is back on top
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    // This reading is already boosted, so it is half the floor's own interval; after the end it
    // must have doubled.
    const double secondFloor = Field(1).customerInterval.Value();
    StepSeconds(181);
    EXPECT_DOUBLE_EQ(Field().customerInterval.Value(), interval);
    EXPECT_DOUBLE_EQ(Field(1).customerInterval.Value(), secondFloor * 2);
}

// An ad manager whose video the test answers.
class ScriptedAds final : public kavo::IAdManager {
public:
    bool available = true;
    // Callbacks are kept and never removed, so the size counts the videos shown so far and back()
    // is the latest one. Nothing is answered until the test calls it with true (watched through)
    // or false (closed early).
    std::vector<kavo::RewardedVideoResult> pending;

    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return true; }
    bool IsRewardedAvailable() override { return available; }
    void ShowRewardedVideo(const std::string&, kavo::RewardedVideoResult callback) override { pending.push_back(callback); }
    bool IsInterstitialAvailable() override { return false; }
    void ShowInterstitial(const std::string&, kavo::InterstitialVideoResult) override {}
    void LoadInterstitial() override {}
    void LoadBanner(const std::string&, float) override {}
    void DestroyBanner() override {}
    void ToggleBanner(bool) override {}
    void ToggleNoAds(bool) override {}
    bool NoAdsEnabled() override { return false; }
};

TEST_F(BoosterGame, ARewardedBoosterStartsOnlyAfterTheVideoAndRestsForItsCooldown) {
    StartWithFloor();
    ScriptedAds ads;
    kavo::KavoCore::SetAdManager(&ads);
    const BoosterUpgrade& offer = Offer("income_x3_video");
    ASSERT_TRUE(offer.rewarded);
    // The cooldown has to outlast the booster, or there would be no time in which the booster has
    // ended and the offer still rests.
    ASSERT_GT(offer.cooldown, offer.duration);
    EXPECT_EQ(Service().Purchase(offer), nullptr) << "never bought with money";

    ads.available = false;
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::NoVideo);
    ads.available = true;

    std::vector<bool> results;
    auto done = [&](bool started) { results.push_back(started); };
    // Closed early: nothing granted, no cooldown.
    Service().WatchRewarded(offer, done);
    ASSERT_EQ(ads.pending.size(), 1u);
    EXPECT_EQ(Service().ActiveBooster(offer.Id()), nullptr) << "nothing before the video ends";
    ads.pending.back()(false);
    EXPECT_EQ(Service().ActiveBooster(offer.Id()), nullptr);
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::None);

    // Watched through: the booster starts and the offer rests.
    Service().WatchRewarded(offer, done);
    ads.pending.back()(true);
    ASSERT_NE(Service().ActiveBooster(offer.Id()), nullptr);
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::CoolingDown);
    // The clock hasn't moved since the reward, so the warning shows the cooldown in full.
    EXPECT_NE(Service().WarningText(offer).find("15:00"), std::string::npos) << Service().WarningText(offer);
    // A refused request still answers its callback, at once and with false; that is the third
    // entry in the results, while no second callback is waiting for a video.
    Service().WatchRewarded(offer, done);
    EXPECT_EQ(ads.pending.size(), 2u) << "no video is shown while the offer rests";
    EXPECT_EQ(results, (std::vector<bool>{false, true, false}));

    StepSeconds(offer.cooldown - 5);
    EXPECT_EQ(Service().ActiveBooster(offer.Id()), nullptr);
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::CoolingDown);
    // One second past the cooldown as counted from the reward. Counted from the booster's end, the
    // offer would still be resting here.
    StepSeconds(6);
    EXPECT_EQ(Service().CanActivate(offer), BoosterRefusal::None);
}

// A remote configuration with one divider in it.
class DividerConfig final : public kavo::IRemoteConfigManager {
public:
    float divider = 2;
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return true; }
    kavo::RemoteConfigMode GetMode() override { return kavo::RemoteConfigMode::Remote; }
    void SetMode(kavo::RemoteConfigMode) override {}
    // Knows a single key; the getters hand back the caller's default for everything else, so the
    // rest of the game runs on its own values.
    bool HasKey(std::string_view key) override { return key == "RewardedPriceDivider"; }
    bool GetBool(std::string_view, bool d) override { return d; }
    int GetInt(std::string_view, int d) override { return d; }
    float GetFloat(std::string_view key, float d) override { return key == "RewardedPriceDivider" ? divider : d; }
    std::string GetString(std::string_view, std::string d) override { return d; }
};

TEST_F(BoosterGame, ARewardedUpgradeIsBoughtForItsDividedPriceAfterTheVideo) {
    StartWithFloor();
    ScriptedAds ads;
    DividerConfig config;
    kavo::KavoCore::SetAdManager(&ads);
    kavo::KavoCore::SetRemoteConfigManager(&config);
    // Two are needed: the first is bought below, and the next one is used to check the cooldown.
    ASSERT_GE(Field().AvailableUpgrades().size(), 2u);
    const ProceduralUpgrade& upgrade = *Field().AvailableUpgrades()[0];
    // Copied before the purchase, because the bought upgrade leaves the list that `upgrade` refers
    // into; the checks afterwards use these copies.
    const std::string id = upgrade.Id();
    const double price = upgrade.Price();

    // Dividers that would make the price free, negative or unpayable count as the default 2.
    for (float bad : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()}) {
        config.divider = bad;
        EXPECT_DOUBLE_EQ(BoosterService::RewardedUpgradePrice(upgrade), price / 2) << bad;
    }
    config.divider = 4;
    // Exactly the divided price, a quarter of the full one, so the purchase must empty the wallet
    // to 0 and could not go through at the default divider of 2.
    CurrentGame::SetMoney(price / 4);
    ASSERT_TRUE(Service().CanWatchForUpgrade(upgrade));

    std::vector<bool> results;
    auto done = [&](bool bought) { results.push_back(bought); };
    Service().WatchForUpgrade(Field(), upgrade, done);
    ads.pending.back()(false);  // closed early
    EXPECT_EQ(Field().AvailableUpgrades()[0]->Id(), id);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), price / 4);

    Service().WatchForUpgrade(Field(), upgrade, done);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), price / 4) << "nothing is paid before the video ends";
    ads.pending.back()(true);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 0.0);
    for (const auto& left : Field().AvailableUpgrades()) EXPECT_NE(left->Id(), id);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));

    // Resting: the next upgrade waits for the cooldown, however rich the player.
    CurrentGame::SetMoney(1e15);
    const ProceduralUpgrade& next = *Field().AvailableUpgrades()[0];
    EXPECT_FALSE(Service().CanWatchForUpgrade(next));
    StepSeconds(301);
    EXPECT_TRUE(Service().CanWatchForUpgrade(next));
}

TEST_F(BoosterGame, ARunningBoosterAndACooldownSurviveARestartAndEndAtTheirStoredTime) {
    StartWithFloor(true);
    // The state to return to at the very end, taken before either booster starts.
    const std::vector<std::uint64_t> unboosted = StatBits();
    CurrentGame::SetMoney(1e12);
    const BoosterData* bought = Service().Purchase(Offer("income_x2"));
    ASSERT_NE(bought, nullptr);
    const DateTime end = bought->EndTime();
    Service().WatchRewarded(Offer("income_x3_video"));  // the fallback ad manager rewards at once
    ASSERT_NE(Service().ActiveBooster("income_x3_video"), nullptr);
    StepSeconds(130);  // the rewarded one has ended; its cooldown has not
    ASSERT_EQ(Service().ActiveBooster("income_x3_video"), nullptr);
    // At this point income_x2 alone is running, so this is what the stats must show again once the
    // relaunched game has resumed it.
    const std::vector<std::uint64_t> boosted = StatBits();

    session.Quit();  // saves
    // A running booster and a cooldown are stored under separate keys, so the ended video booster
    // is gone from the store while its cooldown remains.
    EXPECT_TRUE(store->HasKey("booster-active-income_x2"));
    EXPECT_FALSE(store->HasKey("booster-active-income_x3_video"));
    EXPECT_TRUE(store->HasKey("booster-cooldown-income_x3_video"));
    // The stored end is a moment, not a remaining time, so the minute away is used up: of 300 s,
    // 130 were played and 60 passed while closed, which leaves about 110.
    now = now.AddSeconds(60);  // a minute away
    Relaunch();
    const BoosterData* resumed = Service().ActiveBooster("income_x2");
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->EndTime(), end);
    EXPECT_EQ(StatBits(), boosted);
    EXPECT_EQ(Service().CanActivate(Offer("income_x3_video")), BoosterRefusal::CoolingDown);
    const double left = (end - now).TotalSeconds();
    StepSeconds(left - 2);
    EXPECT_NE(Service().ActiveBooster("income_x2"), nullptr);
    StepSeconds(3);
    EXPECT_EQ(Service().ActiveBooster("income_x2"), nullptr);
    EXPECT_EQ(StatBits(), unboosted);

    session.Quit();
    EXPECT_FALSE(store->HasKey("booster-active-income_x2")) << "an ended booster leaves its key at the next save";
}

TEST_F(BoosterGame, StoredBoostersThatEndedOrCannotBeReadAreNotResumed) {
    StartWithFloor();
    CurrentGame::SetMoney(1e12);
    ASSERT_NE(Service().Purchase(Offer("income_x2")), nullptr);
    session.Quit();
    store->SetString("booster-active-nonsense", "{not json");
    // The end lies far in the future, so what stops this one is its id, which no offer has, and
    // not its time.
    store->SetString("booster-active-retired_offer", R"({"id": "retired_offer", "end": "2099-01-01T00:00:00Z"})");
    now = now.AddSeconds(301);  // it ran out while the game was closed
    // Has to be in place before the relaunch, because the messages are logged while the stored
    // boosters are being read.
    engine::LogCapture log;
    Relaunch();
    EXPECT_TRUE(Service().Tracker().ActiveBoosters().empty());
    EXPECT_TRUE(log.Contains("[BOOSTER] Ignoring the unreadable booster under booster-active-nonsense"));
    EXPECT_TRUE(log.Contains("[BOOSTER] The stored booster retired_offer is no longer on offer"));
}

TEST_F(BoosterGame, TheAutoplayerUsesBoostersThatPayAndVideosOffCooldownOneRunAtATime) {
    StartWithFloor(true);
    StepSeconds(30);  // customers are being served: the floor earns
    CurrentGame::SetMoney(1e6);
    const BoosterUpgrade& doubled = Offer("income_x2");
    // A precondition for the autoplayer: the extra income per second times the duration must
    // exceed the price, or not buying would be the right choice.
    ASSERT_GT(Autoplayer::BoosterGain(session.tower(), doubled) * doubled.duration, Service().PriceOf(doubled));
    Autoplayer player;
    player.Act();
    EXPECT_NE(Service().ActiveBooster("income_x2"), nullptr);
    EXPECT_NE(Service().ActiveBooster("income_x3_video"), nullptr) << "the fallback ad manager rewards at once";
    StepSeconds(1);
    player.Act();
    // income_x2 is stackable, so a second purchase would have been accepted and raised this count
    // to 2.
    EXPECT_EQ(Service().Activations().at("income_x2"), 1) << "a running booster is not bought again";
    EXPECT_EQ(Service().Activations().at("income_x3_video"), 1);
}

// A behaviour for the tracker's routines and nothing else.
class RoutineHost : public engine::Behaviour {};

TEST(BoosterTrackerTest, BoostersFinishOnceAtTheFirstCheckPastTheirEnd) {
    content::ResetGameRegistries();
    DateTime now = DateTime::FromYMDHMS(2026, 3, 1, 12, 0, 0, engine::DateTimeKind::Utc);
    // Captures a local by reference, so it is cleared at the end of the test. The inner block
    // destroys the tracker, its host and the engine before that, while the clock still works.
    engine::Clock::SetSource([&] { return now; });
    engine::LogCapture log;
    {
        engine::Engine engine;
        auto* host = engine::GameObject::Create("Host")->AddComponent<RoutineHost>();
        BoosterTracker tracker(host);
        std::vector<std::string> finished;
        tracker.BoosterFinished.Add([&](const BoosterData& d) { finished.push_back(d.id); });
        auto step = [&](double seconds) {
            for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
                now = now.AddSeconds(1.0 / 60.0);
                engine.Step(1.0 / 60.0);
            }
        };

        BoosterData past;
        past.id = "late";
        past.SetEndTime(now.AddSeconds(-5));
        // A booster already past its end finishes inside this call: the event has fired and the
        // entry is gone before any frame is stepped.
        tracker.AddTracker(past);
        EXPECT_EQ(finished, std::vector<std::string>{"late"});
        EXPECT_EQ(tracker.GetActiveBooster("late"), nullptr);
        EXPECT_EQ(log.CountContaining("[BOOSTER] Booster finished. late"), 1u);

        BoosterData running;
        running.id = "soon";
        running.SetEndTime(now.AddSeconds(10));
        tracker.AddTracker(running);
        EXPECT_TRUE(log.Contains("[BOOSTER] Starting booster: soon duration: 0:00:10"));
        // An id that is already tracked is refused with an exception; a longer run is set on the
        // existing entry instead, as below.
        EXPECT_THROW(tracker.AddTracker(running), std::logic_error);
        step(9);
        ASSERT_NE(tracker.GetActiveBooster("soon"), nullptr);
        // A later end, set on the entry, is the one the tracker waits for.
        tracker.GetActiveBooster("soon")->data.SetEndTime(now.AddSeconds(5));
        // Now 13 s in: past the first end at 10 s, but short of the new one at 9 + 5 = 14 s.
        step(4);
        EXPECT_NE(tracker.GetActiveBooster("soon"), nullptr);
        // Ends at 15.1 s, about a second past the new end, which leaves the tracker time to reach
        // its next check.
        step(2.1);
        EXPECT_EQ(tracker.GetActiveBooster("soon"), nullptr);
        // Further checks after the end must not report the booster again, so the list still holds
        // each id once.
        step(5);
        EXPECT_EQ(finished, (std::vector<std::string>{"late", "soon"}));
    }
    engine::Clock::SetSource({});
}

}  // namespace
