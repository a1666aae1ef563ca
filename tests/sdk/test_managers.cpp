// The fallback managers, the analytics tally and the gameplay events of the publisher's service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/platform/PublisherAnalytics.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/DummyManagers.h"
#include "sdk/VastrelEvent.h"

using engine::LogCapture;
using engine::LogLevel;

namespace kavo {
namespace {

// Drives the fallback managers and VastrelEvent, then reads what they left in three places: the
// captured log, the per-channel event tally and the publisher's record of sent events. Events
// logged through a manager count under the Manager channel and those sent through VastrelEvent
// under Publisher, and the tests check that neither spills into the other. The tally, the
// publisher's record and VastrelEvent are static state shared by the whole process, so the fixture
// resets them before and after each test.
class ManagersTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsTally::Reset();
        engine::PublisherAnalytics::Reset();
        VastrelEvent::Reset();
    }
    // Repeats the resets so nothing reaches a later test of another suite. A level provider may
    // capture a test's local by reference, and must not be called once that test has returned.
    void TearDown() override {
        VastrelEvent::Reset();
        engine::PublisherAnalytics::Reset();
        AnalyticsTally::Reset();
    }
    // Built with the fixture, before SetUp, and destroyed after TearDown, so each test reads a
    // capture of its own.
    LogCapture log;
};

TEST_F(ManagersTest, DummyAnalyticsWritesIdAndValuesInOrderAsWarning) {
    struct Case {
        KavoAnalyticsEvent evnt;
        std::string line;
    };
    // Only values are written, each after a colon; the keys are left out. An absent map and an
    // empty one both leave the bare id, while an empty value still gets its colon, which is why
    // the last line ends in one.
    const std::vector<Case> cases = {
        {{"FirstSession", 0, std::nullopt}, "[Analytics Event]: FirstSession"},
        {{"Empty", 0, KavoParameters{}}, "[Analytics Event]: Empty"},
        {{"NewSession", 0, KavoParameters{{"sessionCount", "2"}, {"sessionTime", "12.5"}}}, "[Analytics Event]: NewSession:2:12.5"},
        // insertion order, not key order; braces are data, not format
        {{"X", 0, KavoParameters{{"z", "{0}"}, {"a", ""}}}, "[Analytics Event]: X:{0}:"},
    };
    DummyAnalyticsManager manager;
    for (const auto& c : cases) {
        // Clearing here makes index 0 the line of this case. The tally is left to grow, so after
        // the loop its total equals the number of cases.
        log.Clear();
        manager.LogEvent(c.evnt);
        ASSERT_EQ(log.Lines().size(), 1u) << c.line;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_EQ(log.Lines()[0].text, c.line);
    }
    EXPECT_EQ(AnalyticsTally::Count(AnalyticsChannel::Manager, "NewSession"), 1u);
    EXPECT_EQ(AnalyticsTally::Total(AnalyticsChannel::Manager), cases.size());
    EXPECT_EQ(AnalyticsTally::Total(AnalyticsChannel::Publisher), 0u);
}

TEST_F(ManagersTest, FallbacksLogTheirStartAndNeverReportInitialized) {
    DummyUIManager ui;
    DummyAnalyticsManager analytics;
    DummyAdManager ads;
    DummyRemoteConfigManager remote;
    std::vector<IManager*> all = {&ui, &analytics, &ads, &remote};
    int raised = 0;
    // Subscribed before Initialize, so an event raised during the start would be counted.
    for (IManager* m : all) m->Initialized.Add([&] { ++raised; });
    for (IManager* m : all) {
        m->Initialize();
        m->Dispose();
    }
    ui.LevelEnd();
    for (IManager* m : all) {
        EXPECT_FALSE(m->IsInitalized());
        EXPECT_EQ(m->Initialized.Count(), 1u) << "subscribers are kept";
    }
    EXPECT_EQ(raised, 0);
    // The UI, analytics and ad fallbacks write one line each at their start and LevelEnd adds the
    // fourth; the remote config fallback and the Dispose calls write nothing.
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[0].text, "Dummy UI Manager initialized.");
    EXPECT_EQ(log.Lines()[1].text, "Dummy Analytics Manager Initialized.");
    EXPECT_EQ(log.Lines()[2].text, "Dummy Ad Manager Initialization.");
    EXPECT_EQ(log.Lines()[3].text, "Dummy UI");
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Info);
}

TEST_F(ManagersTest, DummyAdsGrantRewardAtOnceInEventOrder) {
    DummyAdManager ads;
    std::vector<std::string> order;
    ads.RewardedVideoRewarded.Add([&](const std::string& p) { order.push_back("rewarded:" + p); });
    ads.RewardedVideoClosed.Add([&](bool ok) { order.push_back(std::string("closed:") + (ok ? "1" : "0")); });
    ads.InterstitialClosed.Add([&](bool ok) { order.push_back(std::string("iclosed:") + (ok ? "1" : "0")); });
    // Heard only to show that it stays silent: "opened" does not appear in the expected order.
    ads.RewardedVideoOpened.Add([&] { order.push_back("opened"); });

    EXPECT_TRUE(ads.IsRewardedAvailable());
    EXPECT_TRUE(ads.IsInterstitialAvailable());
    EXPECT_FALSE(ads.NoAdsEnabled());
    ads.ToggleNoAds(true);
    EXPECT_FALSE(ads.NoAdsEnabled()) << "the fallback has no no-ads state";

    ads.ShowRewardedVideo("upgrade_x2", [&](bool ok) { order.push_back(std::string("callback:") + (ok ? "1" : "0")); });
    // A null callback is allowed: both events are still raised, and only the callback entry is
    // absent.
    ads.ShowRewardedVideo("no_callback", nullptr);
    ads.ShowInterstitial("level", [&](bool ok) { order.push_back(std::string("icallback:") + (ok ? "1" : "0")); });
    // No engine step runs in this test, so each result arrives inside its Show call. Listeners
    // hear the reward, then the close, and the caller's callback comes last.
    const std::vector<std::string> expected = {"rewarded:upgrade_x2", "closed:1",   "callback:1", "rewarded:no_callback", "closed:1",
                                               "iclosed:1",           "icallback:1"};
    EXPECT_EQ(order, expected);
}

TEST_F(ManagersTest, DummyRemoteConfigAnswersTheCallersDefault) {
    DummyRemoteConfigManager remote;
    // The request is ignored, as the mode read back on the next line shows.
    remote.SetMode(RemoteConfigMode::Remote);
    EXPECT_EQ(remote.GetMode(), RemoteConfigMode::DefaultParameter);
    for (const char* key : {"FIRName", "RewardedPriceDivider", "no-such-key-anywhere", ""}) {
        EXPECT_FALSE(remote.HasKey(key));
        // Asked with both defaults, since a fixed answer would pass one of the two checks.
        EXPECT_TRUE(remote.GetBool(key, true));
        EXPECT_FALSE(remote.GetBool(key, false));
        EXPECT_EQ(remote.GetInt(key, -7), -7);
        EXPECT_EQ(remote.GetFloat(key, 2.5f), 2.5f);
        // The braces must come back untouched: a default is data, not a format string.
        EXPECT_EQ(remote.GetString(key, "fallback {0}"), "fallback {0}");
        EXPECT_EQ(remote.GetString(key, ""), "");
    }
}

TEST_F(ManagersTest, VastrelBagKeepsTextIntegersAndWidenedFloatsOnly) {
    const VastrelParameters parameters = {
        {"floor_id", "burger_shop"},  // text literal must stay text, not become a bool
        {"floor_index", 3},          {"ratio", 0.5f}, {"price", 1234.5678},
        {"nothing", nullptr},        {"flag", true},  {"big", std::int64_t{5'000'000'000}},
        {"name", std::string("x")},
    };
    // Eight entries go in and five come out, in their original order: the null, the bool and the
    // 64-bit integer are dropped.
    const auto bag = VastrelEvent::BuildParameterBag(parameters);
    // The types are spelled out so that each expected value holds the intended alternative. The
    // ratio 0.5 is exact in both float widths, so widening it leaves an equal value.
    const std::vector<engine::AnalyticsParameter> expected = {
        {"floor_id", std::string("burger_shop")},
        {"floor_index", std::int32_t{3}},
        {"ratio", 0.5},
        {"price", 1234.5678},
        {"name", std::string("x")},
    };
    EXPECT_EQ(bag, expected);
    ASSERT_EQ(bag.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<double>(bag[2].value)) << "a 32-bit float goes as a 64-bit float";
}

TEST_F(ManagersTest, VastrelSendsWithCurrentLevelAndLogs) {
    VastrelEvent::LogEvent("shop_maxed");
    int floors = 4;
    // The provider is asked at each send rather than once: it reads floors by reference, so the
    // second event carries 4 and the third, sent after the change, carries 5.
    VastrelEvent::SetLevelProvider([&] { return floors; });
    VastrelEvent::LogEvent("product_upgrade", {{"floor_index", 1}, {"upgrade_id", "fries"}});
    floors = 5;
    VastrelEvent::LogEvent("manager_hired", VastrelParameters{});
    VastrelEvent::LevelStarted(5);
    VastrelEvent::LevelCompleted(4);

    // Plain events and level steps share one record in call order, so indexes 0 to 4 follow the
    // five calls above, and the level steps are told apart by their kind.
    const auto& sent = engine::PublisherAnalytics::Recorded();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].eventId, "shop_maxed");
    EXPECT_EQ(sent[0].level, 0) << "no tower yet";
    EXPECT_TRUE(sent[0].parameters.empty());
    EXPECT_EQ(sent[1].eventId, "product_upgrade");
    EXPECT_EQ(sent[1].level, 4);
    EXPECT_EQ(sent[1].parameters.size(), 2u);
    EXPECT_EQ(sent[2].level, 5);
    EXPECT_TRUE(sent[2].parameters.empty()) << "an empty map sends an empty bag";
    EXPECT_EQ(sent[3].kind, "level_started");
    EXPECT_EQ(sent[3].level, 5);
    EXPECT_EQ(sent[4].kind, "level_completed");

    EXPECT_TRUE(log.Contains("[EVENT] Event sent: shop_maxed, Level; 0"));
    EXPECT_TRUE(log.Contains("[EVENT] Event sent: product_upgrade, Level; 4"));
    EXPECT_TRUE(log.Contains("[EVENT] Event sent: manager_hired, Level; 5"));

    // Level steps have no event id of their own here, so the tally files them under its two fixed
    // ids; three events and two level steps make the total of 5.
    EXPECT_EQ(AnalyticsTally::Count(AnalyticsChannel::Publisher, "product_upgrade"), 1u);
    EXPECT_EQ(AnalyticsTally::Count(AnalyticsChannel::Publisher, AnalyticsTally::LevelStartedId), 1u);
    EXPECT_EQ(AnalyticsTally::Count(AnalyticsChannel::Publisher, AnalyticsTally::LevelCompletedId), 1u);
    EXPECT_EQ(AnalyticsTally::Total(AnalyticsChannel::Publisher), 5u);
    EXPECT_EQ(AnalyticsTally::Total(AnalyticsChannel::Manager), 0u);
    AnalyticsTally::Reset();
    EXPECT_TRUE(AnalyticsTally::Counts(AnalyticsChannel::Publisher).empty());
}

}  // namespace
}  // namespace kavo
