#pragma once
// Bases for integrations that plug one outside network in below a manager. The SDK ships none;
// a real analytics or ad integration derives its component from BaseAnalyticsProvider or
// BaseAdProvider.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "sdk/Interfaces.h"

namespace kavo {

class IAnalyticsProvider {
public:
    virtual ~IAnalyticsProvider() = default;

    engine::Event<> Initialized;

    virtual void Initialize() = 0;
    virtual bool IsInitCompleted() = 0;
    virtual void LogEvent(const KavoAnalyticsEvent& evnt) = 0;
};

class IAdProvider : public AdEvents {
public:
    virtual ~IAdProvider() = default;

    engine::Event<> Initialized;

    virtual void Initialize() = 0;
    virtual bool IsInitCompleted() = 0;
    virtual bool IsRewardedAvailable() = 0;
    virtual void ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) = 0;
    virtual bool IsInterstitialAvailable() = 0;
    virtual void ShowInterstitial(const std::string& placement, InterstitialVideoResult callback) = 0;
    virtual void LoadInterstitial() = 0;
    virtual void LoadBanner(const std::string& placement, float bannerRefreshInterval) = 0;
    virtual void DestroyBanner() = 0;
    virtual void ToggleBanner(bool show) = 0;
    virtual void FireRewardedClosedEvent(bool success) = 0;
    virtual void FireInterstitialClosedEvent(bool success) = 0;
};

class BaseAnalyticsProvider : public engine::Behaviour, public IAnalyticsProvider {};

class BaseAdProvider : public engine::Behaviour, public IAdProvider {};

}  // namespace kavo
