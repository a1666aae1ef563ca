/*
 * Plays a rewarded video as a timed panel, with at most one caller waiting. ShowRewardedVideo
 * creates the panel, stores the callback and starts Countdown. The countdown's end, a click on
 * close or the loss of the panel all lead to Finish, which clears the state, raises the closing
 * events and answers the caller.
 */
#include "sdk/RewardedVideoStandIn.h"

#include <cmath>
#include <utility>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace kavo {

void RewardedVideoStandIn::Initialize() {
    engine::Log::Info("[ADS] Rewarded videos are stood in for by a {0} s countdown panel", _seconds);
}

void RewardedVideoStandIn::ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) {
    if (IsShowing() || !_panelTemplate) {
        if (callback) callback(false);
        return;
    }
    RewardedVideoPanel* panel = engine::Instantiate<RewardedVideoPanel>(_panelTemplate);
    if (!panel) {
        if (callback) callback(false);
        return;
    }
    _panel = engine::Ref<RewardedVideoPanel>(panel);
    _pending = std::move(callback);
    _placement = placement;
    if (engine::Button* close = panel->CloseButton()) close->OnClick.Add(this, &RewardedVideoStandIn::OnCloseClicked);
    // Listeners hear that no video is available before they hear that one opened; Finish mirrors
    // this with closed, then available.
    RewardedVideoAvailabilityChanged(false);
    RewardedVideoOpened();
    _countdown = StartCoroutine(Countdown());
}

engine::Routine RewardedVideoStandIn::Countdown() {
    // Rounded up to whole seconds: 4.2 shows 5, 4, 3, 2, 1 and takes five waits.
    _secondsLeft = static_cast<int>(std::ceil(_seconds));
    while (_secondsLeft > 0) {
        RewardedVideoPanel* panel = _panel.Get();
        if (!panel) {  // taken away with its scene: as good as closed
            Finish(false);
            co_return;
        }
        if (engine::Text* text = panel->CountdownText()) text->SetText("Reward in " + std::to_string(_secondsLeft));
        co_await engine::WaitForSecondsRealtime(1);
        --_secondsLeft;
    }
    RewardedVideoRewarded(_placement);
    Finish(true);
}

void RewardedVideoStandIn::OnCloseClicked() {
    // Must come before Finish, which sets _secondsLeft to 0: a countdown still running would wake,
    // leave its loop and raise the rewarded event for a closed panel.
    StopCoroutine(_countdown);
    Finish(false);
}

void RewardedVideoStandIn::Finish(bool rewarded) {
    if (RewardedVideoPanel* panel = _panel.Get()) {
        if (engine::Button* close = panel->CloseButton()) close->OnClick.Remove(this, &RewardedVideoStandIn::OnCloseClicked);
        engine::Destroy(panel->gameObject());
    }
    _panel.Reset();
    _secondsLeft = 0;
    // Panel and callback are let go before the events below, so a listener sees IsShowing() false
    // and the stored callback cannot run twice.
    RewardedVideoResult callback = std::exchange(_pending, nullptr);
    RewardedVideoClosed(rewarded);
    RewardedVideoAvailabilityChanged(true);
    if (callback) callback(rewarded);
}

void RewardedVideoStandIn::ShowInterstitial(const std::string& /*placement*/, InterstitialVideoResult callback) {
    InterstitialClosed(true);
    if (callback) callback(true);
}

void RewardedVideoStandIn::OnDestroy() {
    // A caller still waiting hears that nothing was granted.
    if (_pending || _panel) {
        if (RewardedVideoPanel* panel = _panel.Get()) engine::Destroy(panel->gameObject());
        _panel.Reset();
        // Only the callback is answered here; the closed and availability events are not raised.
        if (RewardedVideoResult callback = std::exchange(_pending, nullptr)) callback(false);
    }
}

}  // namespace kavo
