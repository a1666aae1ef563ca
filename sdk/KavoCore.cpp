/*
 * Runs the SDK's start-up and then keeps its play-time and network records. Awake registers the
 * one core, creates the modules, picks a manager for each service, starts the modules and sends
 * the launch events; each module that finishes comes back through OnModuleFinalized, which frees
 * its dependents and runs TriggerModules again until all are done. Session figures live in the
 * preferences, so they carry over between launches, while the open play segment lives in memory
 * until a pause or quit stores it. The static accessors read one process-wide record that also
 * holds the plugged-in managers and the fallbacks.
 */
#include "sdk/KavoCore.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Prefab.h"
#include "engine/Preferences.h"
#include "sdk/BaseInitializer.h"
#include "sdk/DummyManagers.h"
#include "sdk/KavoAppConfiguration.h"

namespace kavo {
namespace {

// What answers while no core is registered, and the managers plugged in ahead of the core's.
struct Services {
    engine::Ref<KavoCore> core;
    DummyAnalyticsManager analyticsFallback;
    DummyAdManager adFallback;
    DummyRemoteConfigManager remoteFallback;
    DummyUIManager uiFallback;
    // Null means that nothing is plugged in. These pointers are borrowed, so whoever plugs a
    // manager in must take it out before destroying it.
    IAnalyticsManager* analytics = nullptr;
    IAdManager* ads = nullptr;
    IRemoteConfigManager* remote = nullptr;
    IUIManager* ui = nullptr;
};

// The record is built on the first call, so the accessors work before any core exists.
Services& services() {
    static Services s;
    return s;
}

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates the text with malloc, so it is released with free; on failure the
    // pointer is null, which free accepts, and the raw type name is used.
    std::free(demangled);
    return name;
}

double EngineNow() {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    return e ? e->time().unscaledTime : 0.0;
}

// The packed UTC form of "kavo-first-login", read back; none for text that is no such value.
std::optional<engine::DateTime> ParseFirstLogin(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops before the end and is refused, as is a value
    // that overflows 64 bits.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    try {
        return engine::DateTime::FromBinary(value).ToUniversalTime();
    } catch (const std::exception&) {
        return std::nullopt;  // ticks beyond the calendar
    }
}

}  // namespace

std::string KavoCore::RetentionReportedKey(int day) { return "kavo-retention-d" + std::to_string(day) + "-reported"; }

KavoCore::KavoCore() = default;
KavoCore::~KavoCore() = default;

KavoCore* KavoCore::Instance() { return services().core.Get(); }

const KavoAppConfiguration* KavoCore::Configuration() {
    KavoCore* core = Instance();
    return core ? core->_appConfiguration.get() : nullptr;
}

// A plugged-in manager wins, then the core's own, then the shared fallback, so the reference is
// valid even before the core has looked up its managers. The three accessors below follow the same
// order.
IAnalyticsManager& KavoCore::AnalyticsManager() {
    auto& s = services();
    if (s.analytics) return *s.analytics;
    KavoCore* core = s.core.Get();
    return core && core->_analyticsManager ? *core->_analyticsManager : s.analyticsFallback;
}
IAdManager& KavoCore::AdManager() {
    auto& s = services();
    if (s.ads) return *s.ads;
    KavoCore* core = s.core.Get();
    return core && core->_adManager ? *core->_adManager : s.adFallback;
}
IRemoteConfigManager& KavoCore::RemoteConfigManager() {
    auto& s = services();
    if (s.remote) return *s.remote;
    KavoCore* core = s.core.Get();
    return core && core->_remoteConfigManager ? *core->_remoteConfigManager : s.remoteFallback;
}
IUIManager& KavoCore::UIManager() {
    auto& s = services();
    if (s.ui) return *s.ui;
    KavoCore* core = s.core.Get();
    return core && core->_uiManager ? *core->_uiManager : s.uiFallback;
}
// Consent has no fallback, so callers must be ready for null.
IConsentManager* KavoCore::ConsentManager() {
    KavoCore* core = Instance();
    return core ? core->_consentManager : nullptr;
}

// Stored time plus the open segment: 120 s stored and 30 s running give 150. Once a pause has
// stored the segment the second part is 0, so nothing counts twice.
double KavoCore::TotalPlayTime() {
    KavoCore* core = Instance();
    return core ? core->SavedSessionTime() + core->CurrentSessionTime() : 0.0;
}

bool KavoCore::IsModuleFinalized(KavoModuleKey moduleKey) {
    KavoCore* core = Instance();
    if (!core) return false;
    std::lock_guard lock(core->_finalizedLock);
    return core->_finalizedInitializers.contains(moduleKey);
}

void KavoCore::SetAnalyticsManager(IAnalyticsManager* manager) { services().analytics = manager; }
void KavoCore::SetAdManager(IAdManager* manager) { services().ads = manager; }
void KavoCore::SetRemoteConfigManager(IRemoteConfigManager* manager) { services().remote = manager; }
void KavoCore::SetUIManager(IUIManager* manager) { services().ui = manager; }

void KavoCore::Reset() {
    auto& s = services();
    s.core.Reset();
    s.analytics = nullptr;
    s.ads = nullptr;
    s.remote = nullptr;
    s.ui = nullptr;
}

int KavoCore::SessionCount() const { return engine::PlayerPrefs::GetInt(SessionCountKey, 0); }

double KavoCore::SavedSessionTime() const { return engine::PlayerPrefs::GetFloat(SessionTimeKey, 0); }

void KavoCore::SetSavedSessionTime(double seconds) { engine::PlayerPrefs::SetFloat(SessionTimeKey, static_cast<float>(seconds)); }

double KavoCore::CurrentSessionTime() const { return _segmentOpen ? EngineNow() - _sessionStartTime : 0.0; }

BaseInitializer* KavoCore::Module(KavoModuleKey key) const {
    for (const auto& [k, module] : _activeInitializers)
        if (k == key) return module.Get();
    return nullptr;
}

void KavoCore::Awake() {
    auto& s = services();
    // A second core destroys itself before it touches the session count. Its _registered stays
    // false, which turns its Start, pause, focus, quit and OnDestroy handlers into no-ops.
    if (s.core && s.core.Get() != this) {
        engine::Destroy(this);
        return;
    }
    s.core = engine::Ref<KavoCore>(this);
    _registered = true;
    engine::DontDestroyOnLoad(gameObject());

    // The count is read before it is raised: on the first launch it is 0, which marks the first
    // session, and 1 is stored.
    const int count = SessionCount();
    _isFirstSession = count == 0;
    engine::PlayerPrefs::SetInt(SessionCountKey, count + 1);
    CheckSavedSessionTime();

    try {
        _appConfiguration = KavoAppConfiguration::Load();
    } catch (const std::exception& e) {
        // A malformed asset is a designer's fault the core cannot mend: it is named and the
        // start goes on as without one.
        engine::Log::Error("[KAVO][CORE] The app configuration could not be read: {0}", e.what());
    }
    if (!_appConfiguration)
        engine::Log::Error(
            "[KAVO][CORE] No app configuration is found in the project. Please create one under the path "
            "\"Resources/KavoConfigs\" with the default name.");

    {
        std::lock_guard lock(_finalizedLock);
        _finalizedInitializers.clear();
    }
    // The order matters. Module copies become children of this object, so the manager lookup after
    // them can find managers that are modules themselves, such as the consent module. Managers are
    // initialized before the first module starts.
    GatherModules();
    LookUpManagers();
    for (IManager* manager : _activeManagers) manager->Initialize();
    TriggerModules();

    if (_isFirstSession) {
        if (_remoteConfigManager->IsInitalized()) {
            ReportFirstSession();
        } else {
            _firstSessionToken = _remoteConfigManager->Initialized.Add([this] {
                _remoteConfigManager->Initialized.Remove(_firstSessionToken);
                ReportFirstSession();
            });
        }
        // A date already stored is kept. This must run before DayNumber, which would treat the
        // missing date as unreadable and log an error.
        if (!engine::PlayerPrefs::HasKey(FirstLoginKey)) StoreFirstLogin();
    }
    if (_remoteConfigManager->IsInitalized()) ReportAbTest();
    else _abTestToken = _remoteConfigManager->Initialized.Add([this] { ReportAbTest(); });

    // The count already includes this launch, while the time covers earlier play, since this
    // launch's segment opens only at the end of Awake.
    _analyticsManager->LogEvent({"NewSession", 0,
                                 KavoParameters{{"sessionCount", std::to_string(SessionCount())},
                                                {"sessionTime", engine::FormatFloat(static_cast<float>(SavedSessionTime()))}}});
    const int day = DayNumber();
    engine::Log::Info("[Kavo][Core] Login at d{0}", day);
    ReportRetention(day);

    _sessionStartTime = EngineNow();
    _segmentOpen = true;
}

// Without this reset a bad value would spread: EndSegment adds to the stored time, and NaN plus 30
// s is still NaN.
void KavoCore::CheckSavedSessionTime() {
    if (!engine::PlayerPrefs::HasKey(SessionTimeKey)) return;
    const double saved = SavedSessionTime();
    if (std::isfinite(saved) && saved >= 0) return;
    engine::Log::Error("[KAVO][CORE] The stored session time {0} is not a play time; it is reset to 0", engine::FormatDouble(saved));
    SetSavedSessionTime(0);
}

// The packed 64-bit value is stored as decimal text, the form that ParseFirstLogin reads back.
void KavoCore::StoreFirstLogin() { engine::PlayerPrefs::SetString(FirstLoginKey, std::to_string(engine::Clock::UtcNow().ToBinary())); }

int KavoCore::DayNumber() {
    const std::string stored = engine::PlayerPrefs::GetString(FirstLoginKey, "");
    const auto first = ParseFirstLogin(stored);
    if (!first) {
        engine::Log::Info("[Kavo][Core] Can not parse the first login date: {0}", stored);
        // A value nobody can read would keep every later launch at day 0: today becomes the
        // first login, so retention counts from here on.
        engine::Log::Error("[KAVO][CORE] The stored first login \"{0}\" is not a date; today replaces it", stored);
        StoreFirstLogin();
        return 0;
    }
    // Both sides are cut to their UTC date, so calendar days count, not 24-hour spans: a first
    // login at 23:50 and a launch at 00:10 the next day give day 1. A clock set back before the
    // first login gives a negative day, which matches no retention entry.
    const engine::DateTime today = engine::Clock::UtcNow().Date();
    return static_cast<int>((today - first->Date()).Days());
}

// The day must match an entry exactly: a launch on day 2 reports nothing, and a player who skips
// day 3 gets no report for it later. The stored key keeps a second launch on the same day silent.
void KavoCore::ReportRetention(int day) {
    for (int entry : retentionDaysToReport) {
        if (entry != day) continue;
        const std::string key = RetentionReportedKey(day);
        if (engine::PlayerPrefs::HasKey(key)) continue;
        engine::Log::Info("[Kavo][Core] Reporting d{0} retention", day);
        _analyticsManager->LogEvent({"retention_" + std::to_string(day), 0, std::nullopt});
        engine::PlayerPrefs::SetInt(key, 1);
    }
}

void KavoCore::ReportFirstSession() { _analyticsManager->LogEvent({"FirstSession", 0, std::nullopt}); }

void KavoCore::ReportAbTest() {
    const std::string name = _remoteConfigManager->GetString("FIRName", "");
    const std::string variant = _remoteConfigManager->GetString("FIRVariant", "");
    // Without a test name there is no test to report; an empty variant is still sent.
    if (name.empty()) return;
    _analyticsManager->LogEvent({"abtest_start", 0, KavoParameters{{"abtest_name", name}, {"abtest_variant", variant}}});
}

void KavoCore::GatherModules() {
    _activeInitializers.clear();
    _initializationMap.clear();
    for (const engine::PrefabPtr& prefab : engine::Templates::LoadFolder(InitializersFolder)) {
        engine::GameObject* copy = engine::Instantiate(prefab, transform());
        BaseInitializer* module = copy ? copy->GetComponent<BaseInitializer>() : nullptr;
        if (!module) {
            // The copy goes at once, not at the end of the frame, so that LookUpManagers cannot
            // pick up a manager from a template that is no module.
            if (copy) engine::DestroyImmediate(copy);
            continue;
        }
        // "Initializers/Consent" gives "Consent". With no slash, rfind returns npos, npos + 1
        // wraps to 0, and the whole name is kept.
        const std::string_view name = std::string_view(prefab->name).substr(prefab->name.rfind('/') + 1);
        engine::Log::Info("[CORE] Found initializer: {0} ({1})", name, FullTypeName(typeid(*module)));
        const KavoModuleKey key = module->ModuleKey();
        // Keys must be unique: Module finds by key, and the finished modules are a set of keys, so
        // two modules sharing one would count once and the total in OnModuleFinalized would never
        // be reached.
        for (const auto& [k, existing] : _activeInitializers)
            if (k == key) throw std::logic_error("[KAVO][CORE] Two initializer templates have the module key " + ToString(key));
        _activeInitializers.emplace_back(key, engine::Ref<BaseInitializer>(module));
        // This copy of the dependencies is a working list: it shrinks as modules finish, and an
        // empty list means the module may start.
        _initializationMap.emplace_back(key, module->ModuleDependencies());
    }
}

namespace {

template <class I>
I* FindManager(engine::GameObject* root) {
    for (I* candidate : root->GetComponentsInChildren<I>(false)) {
        // The interfaces are not components themselves, so a cross-cast reaches the component side
        // to ask whether it is enabled. The first enabled candidate wins.
        auto* component = dynamic_cast<engine::Component*>(candidate);
        if (component && component->IsActiveAndEnabled()) return candidate;
    }
    return nullptr;
}

}  // namespace

void KavoCore::LookUpManagers() {
    _activeManagers.clear();
    _fallbacks.clear();
    // The second argument is a null pointer that serves only to name the fallback type. Afterwards
    // the slot is never null, which Awake relies on, and _fallbacks keeps the object behind the
    // raw pointer alive.
    auto take = [this]<class I, class Fallback>(I*& slot, Fallback*) {
        slot = FindManager<I>(gameObject());
        if (!slot) {
            auto fallback = std::make_unique<Fallback>();
            slot = fallback.get();
            _fallbacks.push_back(std::move(fallback));
        }
        _activeManagers.push_back(slot);
    };
    take(_uiManager, static_cast<DummyUIManager*>(nullptr));
    take(_analyticsManager, static_cast<DummyAnalyticsManager*>(nullptr));
    take(_adManager, static_cast<DummyAdManager*>(nullptr));
    _consentManager = FindManager<IConsentManager>(gameObject());
    if (_consentManager) _activeManagers.push_back(_consentManager);
    take(_remoteConfigManager, static_cast<DummyRemoteConfigManager*>(nullptr));
}

void KavoCore::TriggerModules() {
    // The mutex is recursive because a module that finishes inside StartInit leads back here on
    // the same thread.
    std::lock_guard lock(_initializationMapLock);
    // By index: a module that finalizes inside StartInit re-enters here, and nothing adds entries.
    for (std::size_t i = 0; i < _initializationMap.size(); ++i) {
        const KavoModuleKey key = _initializationMap[i].first;
        const std::size_t left = _initializationMap[i].second.size();
        if (left > 0) {
            engine::Log::Info("[KAVO] Skipping module initialization {0}. It has {1} more dependencies to be initialized.", ToString(key),
                              left);
            continue;
        }
        BaseInitializer* module = Module(key);
        // The status check prevents a second start. If A finishes inside StartInit and B depends
        // on A, the nested pass starts B, and the outer loop then reaches B with an empty list as
        // well.
        if (!module || module->Status() != BaseInitializer::InitStatus::NotStarted) continue;
        engine::Log::Info("[KAVO] Starting initialization for {0}", ToString(key));
        // Subscribed before the start, since a module may finish inside StartInit; its dependents
        // would otherwise wait forever.
        module->ModuleInitialized.Add(this, &KavoCore::OnModuleFinalized);
        module->StartInit();
    }
}

void KavoCore::OnModuleFinalized(BaseInitializer* module) {
    module->ModuleInitialized.Remove(this, &KavoCore::OnModuleFinalized);
    const KavoModuleKey key = module->ModuleKey();
    engine::Log::Info("[KAVO] Finalized initialization for {0}", ToString(key));
    {
        // The key is recorded before the event goes out, so a listener that asks IsModuleFinalized
        // gets true. The lock is released before listeners run.
        std::lock_guard lock(_finalizedLock);
        _finalizedInitializers.insert(key);
    }
    ModuleInitialized.Invoke(key);

    std::lock_guard lock(_initializationMapLock);
    for (auto& [k, dependencies] : _initializationMap) std::erase(dependencies, key);
    std::size_t finalized = 0;
    {
        std::lock_guard inner(_finalizedLock);
        finalized = _finalizedInitializers.size();
    }
    // With three modules, the first and second finish run another pass over the map and the third
    // logs completion.
    if (finalized == _initializationMap.size()) engine::Log::Info("[KAVO] All modules are initialized. Module Count: {0}", finalized);
    else TriggerModules();
}

void KavoCore::Start() {
    if (_registered) StartCoroutine(WatchReachability());
}

engine::Routine KavoCore::WatchReachability() {
    // A local network is assumed at first, so a start on one raises no event, while any other
    // state is announced by the check that follows.
    _reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    CheckConnection();
    engine::Log::Info("[INTERNET] Network reachability: {0}", engine::ToString(_reachability));
    for (;;) {
        // Real time is used because the consent popup sets the time scale to 0, and a scaled wait
        // would stand still meanwhile.
        co_await engine::WaitForSecondsRealtime(ConnectionCheckSeconds);
        CheckConnection();
    }
}

void KavoCore::CheckConnection() {
    const engine::NetworkReachability now = engine::Network::reachability();
    if (now == _reachability) return;
    engine::Log::Info("[INTERNET] Network reachability changed from {0} to {1}", engine::ToString(_reachability), engine::ToString(now));
    // The new state is stored before listeners run, so a check made from within a listener does
    // not announce the same change again.
    _reachability = now;
    NetworkReachabilityChanged.Invoke(now);
}

void KavoCore::EndSegment(std::string_view eventId) {
    // A segment is counted once: a quit that follows a pause with no resume between adds nothing
    // more, as the pause already stored the segment.
    const double segment = CurrentSessionTime();
    _segmentOpen = false;
    const double total = SavedSessionTime() + segment;
    SetSavedSessionTime(total);
    _analyticsManager->LogEvent({std::string(eventId), 0,
                                 KavoParameters{{"sessionCount", std::to_string(SessionCount())},
                                                {"sessionTime", engine::FormatFloat(static_cast<float>(segment))},
                                                {"time", engine::FormatFloat(static_cast<float>(SavedSessionTime()))}}});
}

void KavoCore::OnApplicationPause(bool paused) {
    if (!_registered) return;
    if (paused) {
        if (_segmentOpen) EndSegment("SessionTime");
        return;
    }
    // A resume opens a fresh segment, so paused time is left out: play from 10 to 30, a pause
    // until 50 and a quit at 60 add 20 + 10 = 30 s.
    _sessionStartTime = EngineNow();
    _segmentOpen = true;
    CheckConnection();
}

void KavoCore::OnApplicationFocus(bool focused) {
    if (_registered && focused) CheckConnection();
}

void KavoCore::OnApplicationQuit() {
    // Unlike a pause, a quit sends its event even when no segment is open; the segment time is
    // then 0.
    if (_registered) EndSegment("SessionTimeQuit");
}

void KavoCore::OnDestroy() {
    if (!_registered) return;
    // The waiting handlers and the module subscriptions point at this core, so they are removed
    // before it goes. The manager is null if Awake stopped before the lookup, and a token is set
    // only where a handler was added.
    if (_remoteConfigManager) {
        if (_firstSessionToken) _remoteConfigManager->Initialized.Remove(_firstSessionToken);
        if (_abTestToken) _remoteConfigManager->Initialized.Remove(_abTestToken);
    }
    for (auto& [key, module] : _activeInitializers)
        if (BaseInitializer* m = module.Get()) m->ModuleInitialized.RemoveAll(this);
}

}  // namespace kavo
