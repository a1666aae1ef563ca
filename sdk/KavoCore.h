#pragma once
// The SDK core's service access: the analytics, ad, remote configuration and user-interface
// managers the game talks to. Until an integration plugs its own manager in, each slot answers
// with the fallback manager, so the game always has someone to talk to.
#include <memory>

#include "sdk/Interfaces.h"

namespace kavo {

class KavoCore {
public:
    static IAnalyticsManager& AnalyticsManager();
    static IAdManager& AdManager();
    static IRemoteConfigManager& RemoteConfigManager();
    static IUIManager& UIManager();

    // Plugs an integration in (null puts the fallback back). The core does not own it.
    static void SetAnalyticsManager(IAnalyticsManager* manager);
    static void SetAdManager(IAdManager* manager);
    static void SetRemoteConfigManager(IRemoteConfigManager* manager);
    static void SetUIManager(IUIManager* manager);

    // Back to the fallbacks (test fixtures).
    static void Reset();
};

}  // namespace kavo
