#pragma once
// The one long-lived SDK object of the application. It lives on an object of the splash scene and
// survives every later scene load. When it is created it counts the session, loads the
// application configuration ("KavoConfigs/AppConfiguration"), creates the SDK modules from the
// templates of the "Initializers" folder, looks up the service managers among its object's
// components (putting the fallbacks in place where none exists), starts the modules in
// dependency order and reports the session and retention events. Afterwards it watches the
// network reachability and the application's pause, focus and quit.
//
// Play time runs on the engine's unscaled frame clock, so a headless run counts simulated time;
// dates (first login, retention days) come from engine::Clock.
//
// The game reaches the services through the static accessors, which answer with the fallbacks
// while no core exists (tests of the game scene alone).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/platform/Network.h"
#include "sdk/Interfaces.h"
#include "sdk/KavoModuleKey.h"

namespace kavo {

class BaseInitializer;
class KavoAppConfiguration;

class KavoCore final : public engine::Behaviour {
public:
    static constexpr std::string_view SessionCountKey = "kavo-sdk-session-count";
    static constexpr std::string_view SessionTimeKey = "kavo-sdk-session-time";
    static constexpr std::string_view FirstLoginKey = "kavo-first-login";
    static constexpr std::string_view InitializersFolder = "Initializers";
    // "kavo-retention-d{0}-reported"
    static std::string RetentionReportedKey(int day);
    static constexpr int retentionDaysToReport[] = {0, 1, 3, 7};
    static constexpr double ConnectionCheckSeconds = 3.0;

    // The registered core, or null.
    static KavoCore* Instance();
    static const KavoAppConfiguration* Configuration();
    static IAnalyticsManager& AnalyticsManager();
    static IAdManager& AdManager();
    static IRemoteConfigManager& RemoteConfigManager();
    static IUIManager& UIManager();
    static IConsentManager* ConsentManager();  // none when no module implements it
    static double TotalPlayTime();             // 0 without a core
    static bool IsModuleFinalized(KavoModuleKey moduleKey);

    // Plugs a manager in ahead of the core's own (a desktop stand-in, a test double); null takes
    // it out again. The core does not own it.
    static void SetAnalyticsManager(IAnalyticsManager* manager);
    static void SetAdManager(IAdManager* manager);
    static void SetRemoteConfigManager(IRemoteConfigManager* manager);
    static void SetUIManager(IUIManager* manager);

    // No registered core, no plugged managers (test fixtures).
    static void Reset();

    engine::Event<KavoModuleKey> ModuleInitialized;
    engine::Event<engine::NetworkReachability> NetworkReachabilityChanged;

    int SessionCount() const;
    double SavedSessionTime() const;
    void SetSavedSessionTime(double seconds);
    double CurrentSessionTime() const;  // 0 while the application is paused
    bool IsFirstSession() const { return _isFirstSession; }
    // The day of this launch counted from the first login's UTC date (the install day is 0).
    int DayNumber();
    const std::vector<IManager*>& ActiveManagers() const { return _activeManagers; }
    BaseInitializer* Module(KavoModuleKey key) const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

    KavoCore();
    ~KavoCore() override;

private:
    void GatherModules();
    void LookUpManagers();
    void TriggerModules();
    void OnModuleFinalized(BaseInitializer* module);
    void ReportAbTest();
    void ReportFirstSession();
    void ReportRetention(int day);
    void EndSegment(std::string_view eventId);
    void StoreFirstLogin();
    void CheckSavedSessionTime();
    void CheckConnection();
    engine::Routine WatchReachability();

    std::vector<std::pair<KavoModuleKey, engine::Ref<BaseInitializer>>> _activeInitializers;
    std::vector<std::pair<KavoModuleKey, std::vector<KavoModuleKey>>> _initializationMap;
    std::recursive_mutex _initializationMapLock;
    std::set<KavoModuleKey> _finalizedInitializers;
    mutable std::recursive_mutex _finalizedLock;
    std::vector<IManager*> _activeManagers;
    std::vector<std::unique_ptr<IManager>> _fallbacks;  // owned here; the rest are components
    std::shared_ptr<const KavoAppConfiguration> _appConfiguration;
    double _sessionStartTime = 0;  // engine unscaled seconds
    bool _segmentOpen = false;
    bool _isFirstSession = false;
    bool _registered = false;
    engine::NetworkReachability _reachability = engine::NetworkReachability::NotReachable;
    IUIManager* _uiManager = nullptr;
    IAnalyticsManager* _analyticsManager = nullptr;
    IAdManager* _adManager = nullptr;
    IConsentManager* _consentManager = nullptr;
    IRemoteConfigManager* _remoteConfigManager = nullptr;
    engine::EventToken _firstSessionToken;
    engine::EventToken _abTestToken;
};

}  // namespace kavo
