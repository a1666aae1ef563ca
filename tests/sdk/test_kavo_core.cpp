// The SDK core: session counting, retention days, modules started in dependency order under real
// re-entrant locks, play time on the engine's clock, broken stored values, reachability.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "CoreFixture.h"
#include "engine/DateTime.h"
#include "sdk/BaseInitializer.h"

using engine::DateTime;
using kavo::BaseInitializer;
using kavo::KavoCore;
using kavo::KavoModuleKey;

namespace sdktest {
namespace {

// A module with a key and dependencies that finishes in its start call or when told to.
class TestModule : public BaseInitializer {
public:
    // RegisterModule keeps these arguments by value inside the template, so each launch that
    // builds the template gets a new module with the same key and dependencies and with starts
    // back at zero.
    TestModule(KavoModuleKey key, std::vector<KavoModuleKey> dependencies, bool finishAtOnce)
        : key_(key), dependencies_(std::move(dependencies)), finishAtOnce_(finishAtOnce) {}
    KavoModuleKey ModuleKey() const override { return key_; }
    std::vector<KavoModuleKey> ModuleDependencies() const override { return dependencies_; }
    // Ends the initialization from outside, on whichever thread the test calls it. It is meant for
    // modules made with finishAtOnce false, which stay pending after their start call.
    void Finish() { FinalizeInit(); }
    // Zero shows that the module is still held back, one that it was started, and a higher number
    // that it was started again.
    int starts = 0;

protected:
    // The count goes up before finalizing, because finalizing can start dependent modules before
    // it returns and lets other threads see the key as finalized.
    void InitStep() override {
        ++starts;
        if (finishAtOnce_) FinalizeInit();
    }

private:
    KavoModuleKey key_;
    std::vector<KavoModuleKey> dependencies_;
    bool finishAtOnce_;
};

// The result is null when the key has no module or one of another type. The callers dereference it
// at once, so pass only keys registered as TestModule for the current launch. The pointer ends
// with that launch.
TestModule* ModuleOf(KavoCore& core, KavoModuleKey key) { return dynamic_cast<TestModule*>(core.Module(key)); }

using Core = CoreFixture;

TEST_F(Core, LaunchesCountSessionsAndReportEachRetentionDayOnceOnItsOwnDay) {
    // Launch days since install, and the retention events each launch must send.
    struct LaunchCase {
        // Counted from the install date, not from the launch before.
        int day;
        std::vector<std::string> retention;
    };
    // A second launch on day 0 or 3 sends nothing because that day is already marked as reported.
    // Days 2 and 9 send nothing either, so a launch does not make up for a day that was missed.
    const std::vector<LaunchCase> launches = {
        {0, {"retention_0"}}, {0, {}}, {2, {}}, {3, {"retention_3"}}, {3, {}}, {7, {"retention_7"}}, {9, {}},
    };
    // Each launch falls a whole number of days after this moment, at 23:59 again. Day 2 is 7 March
    // 23:59, which is two days on whether dates or elapsed hours are counted.
    const DateTime install = DateTime::FromYMDHMS(2026, 3, 5, 23, 59, 0, engine::DateTimeKind::Utc);
    for (std::size_t i = 0; i < launches.size(); ++i) {
        SCOPED_TRACE("launch " + std::to_string(i + 1));
        // The date has to be set before Launch, since the core reads it while it is being added.
        // No frame is stepped in this loop, so everything checked below happens inside Launch.
        SetDate(install.AddDays(launches[i].day));
        KavoCore& core = Launch();
        EXPECT_EQ(core.IsFirstSession(), i == 0);
        EXPECT_EQ(core.SessionCount(), static_cast<int>(i) + 1);
        EXPECT_EQ(core.DayNumber(), launches[i].day);
        std::vector<std::string> retention;
        for (const auto& e : analytics().events)
            if (e.EventId.starts_with("retention_")) retention.push_back(e.EventId);
        // Comparing the whole list also catches a repeated event or one for the wrong day.
        EXPECT_EQ(retention, launches[i].retention);
        const auto sessions = analytics().Named("NewSession");
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(RecordingAnalytics::Param(*sessions[0], "sessionCount"), std::to_string(i + 1));
        // The fallback remote configuration never reports ready: no first-session or test events.
        EXPECT_TRUE(analytics().Named("FirstSession").empty());
        // Launch adds a new recorder each time, so the count covers this launch alone.
        EXPECT_EQ(analytics().initialized, 1);
    }
    // The first login is the install moment in the packed UTC form (bit 62 marks UTC).
    const std::int64_t stored = std::stoll(engine::PlayerPrefs::GetString(KavoCore::FirstLoginKey));
    EXPECT_NE(stored & (std::int64_t{1} << 62), 0);
    // Read after the launch on day 9, so it also shows that later launches leave the first login
    // untouched.
    EXPECT_EQ(DateTime::FromBinary(stored).Date(), install.Date());
    for (int day : {0, 3, 7}) EXPECT_EQ(engine::PlayerPrefs::GetInt(KavoCore::RetentionReportedKey(day)), 1);
    // No launch took place on day 1, so nothing may have marked it.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KavoCore::RetentionReportedKey(1)));
}

TEST_F(Core, FallbacksAnswerWhereNoIntegrationIsFoundAndASecondCoreRemovesItself) {
    KavoCore& core = Launch();
    EXPECT_EQ(KavoCore::Instance(), &core);
    // The recorder has two base classes, and the cast picks the interface part so that both sides
    // are pointers of the same type.
    EXPECT_EQ(&KavoCore::AnalyticsManager(), static_cast<kavo::IAnalyticsManager*>(&analytics()));
    EXPECT_NE(dynamic_cast<kavo::DummyAdManager*>(&KavoCore::AdManager()), nullptr);
    EXPECT_NE(dynamic_cast<kavo::DummyRemoteConfigManager*>(&KavoCore::RemoteConfigManager()), nullptr);
    EXPECT_EQ(KavoCore::ConsentManager(), nullptr);  // no consent module, and no fallback for it
    ASSERT_NE(KavoCore::Configuration(), nullptr);
    EXPECT_TRUE(log.Contains("Dummy Ad Manager Initialization."));
    EXPECT_EQ(core.ActiveManagers().size(), 4u);

    // The first core must stay the instance, and the session count must stay at 1: the extra core
    // may not count a session before it goes. One frame is stepped so that a removal put off until
    // then has happened.
    engine::GameObject* other = engine::GameObject::Create("Second core");
    auto* second = other->AddComponent<KavoCore>();
    Step(1);
    EXPECT_EQ(KavoCore::Instance(), &core);
    EXPECT_EQ(other->GetComponent<KavoCore>(), nullptr) << second;
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KavoCore::SessionCountKey), 1);
}

// A remote configuration integration that becomes ready when told to, naming an A/B test.
class LateRemote final : public engine::Behaviour, public kavo::IRemoteConfigManager {
public:
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return ready; }
    // The flag is set before the event is raised, because handlers query this object at once and
    // would otherwise get their defaults back. Each call raises the event again.
    void BecomeReady() {
        ready = true;
        Initialized.Invoke();
    }
    kavo::RemoteConfigMode GetMode() override { return kavo::RemoteConfigMode::Remote; }
    void SetMode(kavo::RemoteConfigMode) override {}
    bool HasKey(std::string_view) override { return ready; }
    // The typed getters hand back the caller's default, so apart from the two test keys in
    // GetString this integration changes no setting.
    bool GetBool(std::string_view, bool d) override { return d; }
    int GetInt(std::string_view, int d) override { return d; }
    float GetFloat(std::string_view, float d) override { return d; }
    std::string GetString(std::string_view key, std::string d) override {
        if (!ready) return d;
        return key == "FIRName" ? "price_test" : key == "FIRVariant" ? "b" : d;
    }
    bool ready = false;
};

TEST_F(Core, FirstSessionAndTheAbTestAreReportedOnceRemoteConfigurationIsReady) {
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        // The store is kept between the rounds, so the second one is session 2 and must not report
        // a first session.
        StartEngine();
        engine::GameObject* go = engine::GameObject::Create("KavoCore");
        // Both integrations go on the object before the core, which looks for them as it is added.
        // The recorder is kept in a local variable because analytics() only knows the one that
        // Launch creates.
        auto* remote = go->AddComponent<LateRemote>();
        auto* recorder = go->AddComponent<RecordingAnalytics>();
        go->AddComponent<KavoCore>();
        EXPECT_TRUE(recorder->Named("FirstSession").empty());
        EXPECT_TRUE(recorder->Named("abtest_start").empty());
        remote->BecomeReady();
        remote->BecomeReady();  // the one-shot first-session handler has gone; the test report stays
        EXPECT_EQ(recorder->Named("FirstSession").size(), launch == 1 ? 1u : 0u);
        const auto tests = recorder->Named("abtest_start");
        // One report for each of the two BecomeReady calls.
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_EQ(RecordingAnalytics::Param(*tests[0], "abtest_name"), "price_test");
        EXPECT_EQ(RecordingAnalytics::Param(*tests[0], "abtest_variant"), "b");
    }
}

TEST_F(Core, AMissingConfigurationIsLoggedAndTheStartGoesOn) {
    // Replaces the configuration the fixture wrote, and clears the resource cache so that Launch
    // cannot find an earlier copy.
    RemoveConfig();
    Launch();
    EXPECT_EQ(KavoCore::Configuration(), nullptr);
    EXPECT_TRUE(log.Contains("[KAVO][CORE] No app configuration is found in the project."));
    EXPECT_EQ(analytics().Named("NewSession").size(), 1u);
}

TEST_F(Core, ModulesStartOnceTheirDependenciesHaveFinalized) {
    const auto remote = KavoModuleKey::RemoteConfigManager;
    // Comes ahead of its dependency both by name and by registration, so the core has to pass over
    // it first and return to it later.
    RegisterModule<TestModule>("A_Waits", KavoModuleKey::Custom, std::vector{remote}, true);
    RegisterModule<TestModule>("B_Remote", remote, std::vector<KavoModuleKey>{}, false);
    // No module here has the key Reserved, so this one can never start.
    RegisterModule<TestModule>("C_Orphan", KavoModuleKey::AdManager, std::vector{KavoModuleKey::Reserved}, true);
    KavoCore& core = Launch();
    std::vector<KavoModuleKey> heard;
    // Added after Launch, so it hears only what finalizes from here on. Nothing has finalized yet:
    // one module is pending and two are waiting.
    core.ModuleInitialized.Add([&](KavoModuleKey k) { heard.push_back(k); });

    // The text contains the full type name, so renaming TestModule or moving it to another
    // namespace changes what is expected.
    EXPECT_TRUE(log.Contains("[CORE] Found initializer: A_Waits (sdktest::(anonymous namespace)::TestModule)"));
    EXPECT_TRUE(log.Contains("[KAVO] Skipping module initialization Custom. It has 1 more dependencies to be initialized."));
    EXPECT_EQ(ModuleOf(core, KavoModuleKey::Custom)->starts, 0);
    // Pending means that the start call has run but FinalizeInit has not.
    EXPECT_EQ(ModuleOf(core, remote)->Status(), BaseInitializer::InitStatus::Pending);

    ModuleOf(core, remote)->Finish();
    // The waiting module starts inside the handler and finishes in its start call.
    EXPECT_EQ(ModuleOf(core, KavoModuleKey::Custom)->starts, 1);
    // Custom finalizes within the same Finish call, yet the dependency must be announced before
    // the module that waited for it.
    EXPECT_EQ(heard, (std::vector{remote, KavoModuleKey::Custom}));
    EXPECT_TRUE(KavoCore::IsModuleFinalized(KavoModuleKey::Custom));
    // A dependency nobody provides keeps its module waiting, so not all modules are ever done.
    EXPECT_EQ(ModuleOf(core, KavoModuleKey::AdManager)->starts, 0);
    EXPECT_FALSE(log.Contains("[KAVO] All modules are initialized."));
    // The message comes back whenever the waiting modules are gone through: at launch, after the
    // remote key finalizes and after Custom does. More passes are allowed.
    EXPECT_GE(log.CountContaining("[KAVO] Skipping module initialization AdManager."), 3u);
}

TEST_F(Core, AModuleFinalizedFromAnotherThreadStartsItsDependentsUnderTheLocks) {
    const auto remote = KavoModuleKey::RemoteConfigManager;
    // Finishes inside its start call: the walk re-enters the dependency lock on the same thread.
    RegisterModule<TestModule>("A_Now", KavoModuleKey::ConsentInitializer, std::vector<KavoModuleKey>{}, true);
    RegisterModule<TestModule>("B_Later", remote, std::vector<KavoModuleKey>{}, false);
    // One dependency is met during Launch and the other only by the thread below, so the last one
    // to finalize is what releases this module.
    RegisterModule<TestModule>("C_After", KavoModuleKey::Custom, std::vector{remote, KavoModuleKey::ConsentInitializer}, true);
    KavoCore& core = Launch();
    EXPECT_TRUE(KavoCore::IsModuleFinalized(KavoModuleKey::ConsentInitializer));
    EXPECT_FALSE(KavoCore::IsModuleFinalized(remote));

    // Looked up before the thread exists, so the thread only calls Finish on a pointer it was
    // given.
    TestModule* later = ModuleOf(core, remote);
    std::thread service([later] { later->Finish(); });
    // The main thread reads the finalized set meanwhile, as the splash loader does every frame.
    while (!KavoCore::IsModuleFinalized(KavoModuleKey::Custom)) std::this_thread::yield();
    // Joining comes before the checks because starts is a plain int written during Finish, and
    // because the final log line may follow the moment Custom reads as finalized.
    service.join();
    EXPECT_EQ(ModuleOf(core, KavoModuleKey::Custom)->starts, 1);
    EXPECT_TRUE(log.Contains("[KAVO] All modules are initialized. Module Count: 3"));
}

TEST_F(Core, PlayTimeCountsEachSegmentOnceOnTheEngineClock) {
    // Stored before Launch so that the core begins with 100 seconds from earlier sessions; the 90
    // seconds stepped next make 190.
    store_->SetFloat(KavoCore::SessionTimeKey, 100);
    KavoCore& core = Launch();
    StepSeconds(90);
    // The clock is a sum of 5400 frames of 1/60 second, so a small rounding error is allowed.
    EXPECT_NEAR(KavoCore::TotalPlayTime(), 190, 1e-6);

    engine().SetApplicationPaused(true);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(KavoCore::SessionTimeKey), 190);
    // Named returns pointers into the recorder's event list. They are used up before the next step
    // or quit, since a further event may move the list.
    auto paused = analytics().Named("SessionTime");
    ASSERT_EQ(paused.size(), 1u);
    // sessionTime holds the current segment only, while time holds the total with the stored 100
    // seconds.
    EXPECT_EQ(RecordingAnalytics::Param(*paused[0], "sessionTime"), "90");
    EXPECT_EQ(RecordingAnalytics::Param(*paused[0], "time"), "190");
    EXPECT_EQ(RecordingAnalytics::Param(*paused[0], "sessionCount"), "1");

    // A quit with no resume after the pause adds nothing: the pause stored the segment.
    StepSeconds(5);
    // Quit leaves the engine object in place, so the recorder can still be read. The next Launch
    // closes this engine and quits it a second time, which must not add play time either.
    engine().Quit();
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(KavoCore::SessionTimeKey), 190);
    auto quit = analytics().Named("SessionTimeQuit");
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(RecordingAnalytics::Param(*quit[0], "sessionTime"), "0");
    EXPECT_EQ(RecordingAnalytics::Param(*quit[0], "time"), "190");
    (void)core;

    // Resumed segments count from the resume.
    Launch();
    StepSeconds(10);
    engine().SetApplicationPaused(true);
    StepSeconds(50);
    engine().SetApplicationPaused(false);
    StepSeconds(30);
    engine().Quit();
    // 190 stored before, plus 10 up to the pause and 30 after the resume; the 50 seconds stepped
    // while paused are left out.
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(KavoCore::SessionTimeKey), 230);
    EXPECT_EQ(RecordingAnalytics::Param(*analytics().Named("SessionTimeQuit")[0], "sessionTime"), "30");
}

TEST_F(Core, StoredValuesThatMeanNothingAreReportedAndReplaced) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a check for negative values alone would let it
    // through; infinity passes such a check too.
    for (float bad : {nan, inf, -5.0f}) {
        SCOPED_TRACE(bad);
        // From the second round on, the previous engine is still open here and Launch quits it
        // with this value already stored. No frame was stepped, so its segment is zero seconds
        // long.
        store_->SetFloat(KavoCore::SessionTimeKey, bad);
        log.Clear();
        Launch();
        // The default of -1 tells a stored zero from a missing key.
        EXPECT_EQ(engine::PlayerPrefs::GetFloat(KavoCore::SessionTimeKey, -1), 0);
        EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1u);
        EXPECT_EQ(RecordingAnalytics::Param(*analytics().Named("NewSession")[0], "sessionTime"), "0");
    }

    // The value is a well-formed integer, so only a range check can refuse it. Taken as
    // 100-nanosecond ticks from year 1, as .NET counts them, it lies beyond year 9999. It is also
    // below 2^62, so the UTC bit stays separate.
    const std::string outOfCalendar = std::to_string((std::int64_t{1} << 62) | std::int64_t{3'200'000'000'000'000'000});
    // In "12abc" a number parser that stops at the first letter would accept 12, so the whole text
    // has to be consumed.
    for (const std::string& bad : std::vector<std::string>{"yesterday", "", "12abc", outOfCalendar}) {
        SCOPED_TRACE(bad);
        store_->SetString(KavoCore::FirstLoginKey, bad);
        log.Clear();
        KavoCore& core = Launch();
        EXPECT_TRUE(log.Contains("[Kavo][Core] Can not parse the first login date: " + bad));
        EXPECT_TRUE(log.Contains("[Kavo][Core] Login at d0"));
        // Replaced by this launch's date: the next launch, two days on, is day 2.
        AddDays(2);
        // Clears the first launch's messages, so that the checks below see only the second one.
        log.Clear();
        Launch();
        EXPECT_TRUE(log.Contains("[Kavo][Core] Login at d2"));
        EXPECT_FALSE(log.Contains("Can not parse")) << &core;
        // Puts the date back so that each bad value is tried on the same two days.
        AddDays(-2);
    }
}

TEST_F(Core, ReachabilityIsLoggedOnceAndChangesAreRaised) {
    Launch();
    std::vector<engine::NetworkReachability> changes;
    KavoCore::Instance()->NetworkReachabilityChanged.Add([&](engine::NetworkReachability r) { changes.push_back(r); });
    // Long enough for repeated checks, which must neither log the unchanged state again nor raise
    // a change.
    StepSeconds(10);
    EXPECT_EQ(log.CountContaining("[INTERNET] Network reachability: ReachableViaLocalAreaNetwork"), 1u);
    EXPECT_TRUE(changes.empty());

    engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
    // The change is picked up by a check made while frames run, not by SetReachability itself, so
    // 186 frames are stepped to let one happen.
    StepSeconds(3.1);
    EXPECT_EQ(changes, std::vector{engine::NetworkReachability::NotReachable});
    EXPECT_TRUE(log.Contains("[INTERNET] Network reachability changed from ReachableViaLocalAreaNetwork to NotReachable"));

    // A device off the local network at start reports the change from it at the first check.
    Close();
    // Set while no engine is running, so only the next core can notice it.
    engine::Network::SetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    log.Clear();
    Launch();
    Step(1);
    // The core takes the local network as its starting state, so any other state at the first
    // check counts as a change.
    EXPECT_TRUE(log.Contains("changed from ReachableViaLocalAreaNetwork to ReachableViaCarrierDataNetwork"));
    EXPECT_TRUE(log.Contains("[INTERNET] Network reachability: ReachableViaCarrierDataNetwork"));
}

}  // namespace
}  // namespace sdktest
