#pragma once
// The rewarded video where no ad network exists (the desktop, headless runs): a modal panel that
// counts a few seconds of real time down and then grants the reward, as a watched video would.
// Closing the panel before the end grants nothing. One video at a time: while one shows, no other
// is available. Interstitials close at once, as with the fallback manager.
//
// It is an ad manager like any integration: a component on the SDK core's object (added before
// the core, which looks its managers up when it is made), or plugged in with KavoCore::SetAdManager.
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "sdk/Interfaces.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace kavo {

// The panel the stand-in shows: a text for the countdown and a button that closes it.
class RewardedVideoPanel : public engine::Behaviour {
public:
    engine::Ref<engine::Text> _countdownText;
    engine::Ref<engine::Button> _closeButton;

    engine::Text* CountdownText() const { return _countdownText.Get(); }
    engine::Button* CloseButton() const { return _closeButton.Get(); }
};

class RewardedVideoStandIn final : public engine::Behaviour, public IAdManager {
public:
    engine::PrefabPtr _panelTemplate;  // a RewardedVideoPanel at its root
    float _seconds = 5;                // real seconds the "video" lasts

    void Initialize() override;
    void Dispose() override {}
    bool IsInitalized() const override { return true; }

    bool IsRewardedAvailable() override { return !IsShowing(); }
    // Shows the panel; `callback` hears true after the countdown, false when the panel is closed
    // first (or cannot be shown: one shows already, or there is no panel template).
    void ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) override;
    bool IsInterstitialAvailable() override { return true; }
    void ShowInterstitial(const std::string& placement, InterstitialVideoResult callback) override;
    void LoadInterstitial() override {}
    void LoadBanner(const std::string& /*placement*/, float /*bannerRefreshInterval*/) override {}
    void DestroyBanner() override {}
    void ToggleBanner(bool /*show*/) override {}
    void ToggleNoAds(bool /*noAds*/) override {}
    bool NoAdsEnabled() override { return false; }

    bool IsShowing() const { return _panel.Alive(); }
    RewardedVideoPanel* Panel() const { return _panel.Get(); }
    // Seconds of the countdown left while a panel shows (whole seconds, as the panel reads).
    int SecondsLeft() const { return _secondsLeft; }

    void OnDestroy() override;

private:
    engine::Routine Countdown();
    void OnCloseClicked();
    // Takes the panel away and tells the waiting caller.
    void Finish(bool rewarded);

    engine::Ref<RewardedVideoPanel> _panel;
    engine::RoutineHandle _countdown;
    RewardedVideoResult _pending;
    std::string _placement;
    int _secondsLeft = 0;
};

}  // namespace kavo
