#pragma once
// The service interfaces through which the game reaches ads, analytics, remote configuration,
// the user-interface hook and consent. An integration is a component on the core's object (or a
// child) implementing one of them; the core falls back to the Dummy managers where none exists.
//
// Events are public engine::Event members: subscribe with Add, unsubscribe with Remove. Every
// manager interface derives virtually from IManager, so a component implementing several of them
// has one Initialized event.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "sdk/KavoAnalyticsEvent.h"

namespace kavo {

enum class AdRevenueSource : std::int32_t { MediationA = 0, MediationB = 1 };

struct ImpressionData {
    AdRevenueSource source = AdRevenueSource::MediationA;
    double revenue = 0;
    std::string currency;
    std::string network;
    std::string adunit;
    std::string placement;
};

enum class RemoteConfigMode : std::int32_t { DefaultParameter = 0, Local = 1, Remote = 2 };

// Answer to the phone system's tracking-permission prompt.
enum class ATTResponseStatus : std::int32_t {
    Authorized = 0,
    DeniedOrRestricted = 1,
    NotDetermined = 2,
    Incompatible = 3,
    Other = 4,
};

using ManagerInitialization = std::function<void()>;
using RewardedVideoResult = std::function<void(bool success)>;
using InterstitialVideoResult = std::function<void(bool success)>;

class IManager {
public:
    virtual ~IManager() = default;

    engine::Event<> Initialized;  // the manager has finished its own start

    virtual void Initialize() = 0;
    virtual void Dispose() = 0;
    virtual bool IsInitalized() const = 0;
};

// The sixteen ad events shared by ad managers and ad providers, in their interface order.
struct AdEvents {
    engine::Event<bool> RewardedVideoAvailabilityChanged;
    engine::Event<> RewardedVideoOpened;
    engine::Event<bool> RewardedVideoClosed;
    engine::Event<const std::string&> RewardedVideoRewarded;  // placement
    engine::Event<const std::string&> RewardedVideoClicked;   // placement
    engine::Event<> InterstitialReady;
    engine::Event<> InterstitialLoadFailed;
    engine::Event<> InterstitialOpened;
    engine::Event<bool> InterstitialClosed;
    engine::Event<> InterstitialClicked;
    engine::Event<> BannerLoaded;
    engine::Event<> BannerLoadFailed;
    engine::Event<> BannerClicked;
    engine::Event<> BannerLeftApplication;
    engine::Event<bool> BannerVisibilityChanged;
    engine::Event<const ImpressionData&> ImpressionSuccess;
};

class IAdManager : public virtual IManager, public AdEvents {
public:
    virtual bool IsRewardedAvailable() = 0;
    virtual void ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) = 0;
    virtual bool IsInterstitialAvailable() = 0;
    virtual void ShowInterstitial(const std::string& placement, InterstitialVideoResult callback) = 0;
    virtual void LoadInterstitial() = 0;
    virtual void LoadBanner(const std::string& placement, float bannerRefreshInterval) = 0;
    virtual void DestroyBanner() = 0;
    virtual void ToggleBanner(bool show) = 0;
    virtual void ToggleNoAds(bool noAds) = 0;
    virtual bool NoAdsEnabled() = 0;
};

class IAnalyticsManager : public virtual IManager {
public:
    // Counts the event in the process-wide AnalyticsTally, then hands it to SendEvent. Counting
    // here keeps the tally true whichever integration is plugged in.
    void LogEvent(const KavoAnalyticsEvent& evnt);

protected:
    virtual void SendEvent(const KavoAnalyticsEvent& evnt) = 0;
};

// Typed remote values by key; every getter answers `defaultValue` when the key has no remote value.
class IRemoteConfigManager : public virtual IManager {
public:
    virtual RemoteConfigMode GetMode() = 0;
    virtual void SetMode(RemoteConfigMode mode) = 0;
    virtual bool HasKey(std::string_view key) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual int GetInt(std::string_view key, int defaultValue) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) = 0;
    virtual std::string GetString(std::string_view key, std::string defaultValue) = 0;
};

class IUIManager : public virtual IManager {
public:
    virtual void LevelEnd() = 0;
};

class IConsentManager : public virtual IManager {
public:
    engine::Event<ATTResponseStatus> ATTResponse;
    virtual ATTResponseStatus ATTStatus() const = 0;
};

}  // namespace kavo
