#pragma once
// Launches of an application made of the SDK core alone: a preferences store that outlives the
// launches, a clock the test sets (the engine's unscaled time runs on from the launch's moment),
// an app configuration written into a folder of its own, and module templates registered under
// "Initializers/".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefab.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "engine/platform/Network.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/DummyManagers.h"
#include "sdk/KavoCore.h"

namespace sdktest {

// An analytics integration on the core's object: the core finds it instead of the fallback.
class RecordingAnalytics final : public engine::Behaviour, public kavo::IAnalyticsManager {
public:
    void Initialize() override { ++initialized; }
    void Dispose() override {}
    bool IsInitalized() const override { return false; }
    std::vector<kavo::KavoAnalyticsEvent> events;
    int initialized = 0;

    std::vector<const kavo::KavoAnalyticsEvent*> Named(const std::string& id) const {
        std::vector<const kavo::KavoAnalyticsEvent*> out;
        for (const auto& e : events)
            if (e.EventId == id) out.push_back(&e);
        return out;
    }
    static std::string Param(const kavo::KavoAnalyticsEvent& e, const std::string& key) {
        for (const auto& [k, v] : e.Parameters.value_or(kavo::KavoParameters{}))
            if (k == key) return v;
        return "<none>";
    }

protected:
    void SendEvent(const kavo::KavoAnalyticsEvent& e) override { events.push_back(e); }
};

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture()
        : store_(engine::PreferencesStore::Open(":memory:")),
          assets_(std::filesystem::temp_directory_path() /
                  ("tower-core-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          scope_(assets_) {
        std::filesystem::create_directories(assets_ / "KavoConfigs");
        WriteConfig(R"({"showPrePermissionPopup": false, "useConsentFlow": true})");
        engine::PlayerPrefs::SetStore(store_.get());
        engine::Templates::Clear();
        kavo::KavoCore::Reset();
        kavo::AnalyticsTally::Reset();
        engine::Network::Reset();
        engine::Clock::SetLocalOffset(engine::TimeSpan::Zero());
        SetDate(engine::DateTime::FromYMDHMS(2026, 3, 5, 10, 0, 0, engine::DateTimeKind::Utc));
    }
    ~CoreFixture() override {
        Close();
        engine::Templates::Clear();
        kavo::KavoCore::Reset();
        engine::Clock::Reset();
        engine::Network::Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Resources::ClearCache();
        std::error_code ec;
        std::filesystem::remove_all(assets_, ec);
    }

    void WriteConfig(const std::string& json) {
        std::ofstream(assets_ / "KavoConfigs" / "AppConfiguration.json", std::ios::trunc) << json;
        engine::Resources::ClearCache();
    }
    void RemoveConfig() {
        std::filesystem::remove(assets_ / "KavoConfigs" / "AppConfiguration.json");
        engine::Resources::ClearCache();
    }

    // The moment the next launch starts; during it, UTC now runs on with the engine's real time.
    void SetDate(engine::DateTime utc) {
        launchDate_ = utc;
        engine::Clock::SetSource([this] {
            engine::Engine* e = engine::Engine::CurrentOrNull();
            return launchDate_.AddSeconds(e ? e->time().unscaledTime : 0.0);
        });
    }
    void AddDays(int days) { SetDate(launchDate_.AddDays(days)); }

    template <class Module, class... A>
    void RegisterModule(const std::string& name, A... args) {
        engine::Templates::Register(
            engine::MakePrefab("Initializers/" + name, [=](engine::GameObject& root) { root.AddComponent<Module>(args...); }));
    }

    // A new process: an engine and the core's object, with the analytics integration beside the core.
    kavo::KavoCore& Launch() {
        Close();
        engine_ = std::make_unique<engine::Engine>();
        engine::GameObject* go = engine::GameObject::Create("KavoCore");
        analytics_ = go->AddComponent<RecordingAnalytics>();
        core_ = go->AddComponent<kavo::KavoCore>();
        return *core_;
    }
    void Step(int frames, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) engine_->Step(dt);
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }
    // A new process without the core, for a test that makes its own core object.
    void StartEngine() {
        Close();
        engine_ = std::make_unique<engine::Engine>();
    }
    void Close() {
        if (!engine_) return;
        engine_->Quit();
        engine_.reset();
        kavo::KavoCore::Reset();
    }

    RecordingAnalytics& analytics() { return *analytics_; }
    engine::Engine& engine() { return *engine_; }

    engine::LogCapture log;
    std::unique_ptr<engine::PreferencesStore> store_;

private:
    std::filesystem::path assets_;
    engine::AssetsRootScope scope_;
    engine::DateTime launchDate_;
    std::unique_ptr<engine::Engine> engine_;
    RecordingAnalytics* analytics_ = nullptr;
    kavo::KavoCore* core_ = nullptr;
};

}  // namespace sdktest
