#include "sdk/KavoCore.h"

#include "sdk/DummyManagers.h"

namespace kavo {
namespace {

struct Services {
    DummyAnalyticsManager analyticsFallback;
    DummyAdManager adFallback;
    DummyRemoteConfigManager remoteFallback;
    DummyUIManager uiFallback;
    IAnalyticsManager* analytics = nullptr;
    IAdManager* ads = nullptr;
    IRemoteConfigManager* remote = nullptr;
    IUIManager* ui = nullptr;
};

Services& services() {
    static Services s;
    return s;
}

}  // namespace

IAnalyticsManager& KavoCore::AnalyticsManager() {
    auto& s = services();
    return s.analytics ? *s.analytics : s.analyticsFallback;
}
IAdManager& KavoCore::AdManager() {
    auto& s = services();
    return s.ads ? *s.ads : s.adFallback;
}
IRemoteConfigManager& KavoCore::RemoteConfigManager() {
    auto& s = services();
    return s.remote ? *s.remote : s.remoteFallback;
}
IUIManager& KavoCore::UIManager() {
    auto& s = services();
    return s.ui ? *s.ui : s.uiFallback;
}

void KavoCore::SetAnalyticsManager(IAnalyticsManager* manager) { services().analytics = manager; }
void KavoCore::SetAdManager(IAdManager* manager) { services().ads = manager; }
void KavoCore::SetRemoteConfigManager(IRemoteConfigManager* manager) { services().remote = manager; }
void KavoCore::SetUIManager(IUIManager* manager) { services().ui = manager; }

void KavoCore::Reset() {
    auto& s = services();
    s.analytics = nullptr;
    s.ads = nullptr;
    s.remote = nullptr;
    s.ui = nullptr;
}

}  // namespace kavo
