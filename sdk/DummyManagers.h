#pragma once
// The fallback managers the core puts in place where no integration provides a service: events
// are logged, remote values are the caller's defaults, rewarded videos succeed at once. None of
// them ever raises Initialized or reports itself initialized.
#include <string>
#include <string_view>

#include "sdk/Interfaces.h"

namespace kavo {

class DummyUIManager final : public IUIManager {
public:
    void Initialize() override;
    void Dispose() override {}
    bool IsInitalized() const override { return false; }
    void LevelEnd() override;
};

class DummyAnalyticsManager final : public IAnalyticsManager {
public:
    void Initialize() override;
    void Dispose() override {}
    bool IsInitalized() const override { return false; }

    // "[Analytics Event]: " + id + ":" + each parameter value in order (keys are not written).
    static std::string DescribeEvent(const KavoAnalyticsEvent& evnt);

protected:
    void SendEvent(const KavoAnalyticsEvent& evnt) override;
};

class DummyAdManager final : public IAdManager {
public:
    void Initialize() override;
    void Dispose() override {}
    bool IsInitalized() const override { return false; }

    bool IsRewardedAvailable() override { return true; }
    // No ad is shown: the reward is granted at once.
    void ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) override;
    bool IsInterstitialAvailable() override { return true; }
    void ShowInterstitial(const std::string& placement, InterstitialVideoResult callback) override;
    void LoadInterstitial() override {}
    void LoadBanner(const std::string& /*placement*/, float /*bannerRefreshInterval*/) override {}
    void DestroyBanner() override {}
    void ToggleBanner(bool /*show*/) override {}
    void ToggleNoAds(bool /*noAds*/) override {}
    bool NoAdsEnabled() override { return false; }
    void ShowAd() {}
};

class DummyRemoteConfigManager final : public IRemoteConfigManager {
public:
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return false; }

    RemoteConfigMode GetMode() override { return RemoteConfigMode::DefaultParameter; }
    void SetMode(RemoteConfigMode /*mode*/) override {}
    bool HasKey(std::string_view /*key*/) override { return false; }
    bool GetBool(std::string_view /*key*/, bool defaultValue) override { return defaultValue; }
    int GetInt(std::string_view /*key*/, int defaultValue) override { return defaultValue; }
    float GetFloat(std::string_view /*key*/, float defaultValue) override { return defaultValue; }
    std::string GetString(std::string_view /*key*/, std::string defaultValue) override { return defaultValue; }
};

}  // namespace kavo
