/*
 * Drives two HUD buttons with routines that are stopped and started afresh whenever their state
 * may have changed. The income boost button asks the booster service what runs, on its applied and
 * ended events and when enabled, and lets BoostTimer redraw the bar and time each frame. The
 * reward button switches its target off, polls the ad manager until a video is available, then
 * switches it on; availability changes and enabling restart that poll.
 */
#include "screens/BoosterButtons.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/BoosterService.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "screens/MoneyText.h"
#include "sdk/KavoCore.h"

// ----- income boost button -----

void IncomeBoostButton::Start() {
    GameManager* gm = Lazy::gameManager;
    if (BoosterService* service = gm ? gm->boosters.Get() : nullptr) {
        _service = engine::Ref<BoosterService>(service);
        _appliedToken = service->BoosterApplied.Add(this, &IncomeBoostButton::OnNewBoosterApplied);
        _endedToken = service->BoosterEnded.Add(this, &IncomeBoostButton::OnNewBoosterFinished);
    }
    if (engine::Button* button = _button.Get()) _clickToken = button->OnClick.Add([this] { OnClicked(); });
    StartCoroutine(DelayedStart());
    if (gm && gm->currentGameData.levelNo == 0) gameObject()->SetActive(false);
}

engine::Routine IncomeBoostButton::DelayedStart() {
    co_await engine::WaitForSecondsRealtime(2);
    // Taken after the two-second wait, this is the earliest moment from which BoostTimer measures
    // a bar.
    _startTime = engine::Clock::UtcNow();
    RefreshButton();
}

void IncomeBoostButton::RefreshButton() {
    // Stopped before anything else, so an old countdown cannot write over the new state or run
    // beside a new one.
    StopCoroutine(_boostTimerRoutine);
    const BoosterUpgrade* offer = nullptr;
    const BoosterService* service = _service.Get();
    // The service fills in `offer` along with the data; below, a non-null `data` is taken to mean
    // that `offer` is set too.
    const BoosterData* data = service ? service->RunningGlobalIncomeBoost(&offer) : nullptr;
    if (engine::Image* icon = _rewardedIcon.Get()) icon->gameObject()->SetActive(offer && offer->rewarded);
    if (!data) {
        if (engine::Image* fill = _fill.Get()) fill->SetFillAmount(0);
        if (engine::Text* t = _timerText.Get()) t->SetText("");
        if (engine::Text* t = _subText.Get()) t->SetText("Boosters");
        return;
    }
    if (engine::Text* t = _mainText.Get()) t->SetText(offer->Title());
    if (engine::Text* t = _subText.Get()) t->SetText(offer->Description());
    // The button stays hidden until the first player level; a booster bought before that starts
    // its countdown when the button is shown (OnEnable).
    if (!gameObject()->activeInHierarchy()) return;
    _boostTimerRoutine = StartCoroutine(BoostTimer(*data, offer->duration));
}

void IncomeBoostButton::OnEnable() {
    // Before Start has found the service there is nothing to show, so an early enable is skipped.
    if (_service.Get()) RefreshButton();
}

void IncomeBoostButton::UpdateDisplay(const BoosterData& data, double total) {
    const engine::TimeSpan left = data.EndTime() - engine::Clock::UtcNow();
    // The bar fills as time passes: with 15 of 60 seconds left it stands at 1 - 15 / 60 = 0.75.
    // Time past the end counts as zero left, and a total of zero or less shows a full bar.
    if (engine::Image* fill = _fill.Get())
        fill->SetFillAmount(total > 0 ? static_cast<float>(1.0 - std::max(0.0, left.TotalSeconds()) / total) : 1.0f);
    if (engine::Text* t = _timerText.Get()) t->SetText(StringExtensions::ToDottedTimerStringForSeconds(left, true));
}

// Takes the booster by value, because the routine goes on over many frames after RefreshButton has
// returned and its pointer into the service may no longer hold.
engine::Routine IncomeBoostButton::BoostTimer(BoosterData data, double duration) {
    // The bar runs from the booster's own start when it began after the button did (the button's
    // start alone would make a later booster's bar start part full).
    const engine::DateTime from = std::max(_startTime, data.EndTime() - engine::TimeSpan::FromSeconds(duration));
    const double total = (data.EndTime() - from).TotalSeconds();
    UpdateDisplay(data, total);
    engine::Log::Info("[BOOST] Remaining global boost: {0}",
                      static_cast<long long>((data.EndTime() - engine::Clock::UtcNow()).TotalSeconds()));
    // The end is compared with the clock anew each frame, so the countdown follows real UTC time
    // and does not add up frame times. Clearing the texts afterwards is left to RefreshButton.
    while ((data.EndTime() - engine::Clock::UtcNow()).TotalSeconds() >= 0) {
        co_await engine::NextFrame();
        UpdateDisplay(data, total);
    }
}

void IncomeBoostButton::OnNewBoosterApplied(const BoosterData&, const BoosterUpgrade&, Kavo::EffectsSystem::IStatsHolder*) {
    RefreshButton();
}

void IncomeBoostButton::OnNewBoosterFinished(const BoosterData&, const BoosterUpgrade&, Kavo::EffectsSystem::IStatsHolder*) {
    RefreshButton();
}

void IncomeBoostButton::OnClicked() {
    if (GameManager* gm = Lazy::gameManager; gm && gm->hooks.boostersPopup) gm->hooks.boostersPopup->ShowPopup();
}

void IncomeBoostButton::OnDestroy() {
    // The service may be gone before the button, hence the check before removing the handlers.
    if (BoosterService* service = _service.Get()) {
        service->BoosterApplied.Remove(_appliedToken);
        service->BoosterEnded.Remove(_endedToken);
    }
    if (engine::Button* button = _button.Get()) button->OnClick.Remove(_clickToken);
}

// ----- reward button -----

engine::Button* RewardVideoButton::Target() const {
    if (engine::Button* button = _button.Get()) return button;
    return gameObject()->GetComponent<engine::Button>();
}

void RewardVideoButton::Awake() {
    // A video that becomes ready, or is taken by another button, is seen at once.
    _availabilityToken =
        kavo::KavoCore::AdManager().RewardedVideoAvailabilityChanged.Add([self = engine::Ref<RewardVideoButton>(this)](bool available) {
            if (RewardVideoButton* b = self.Get()) b->OnAvailabilityChanged(available);
        });
    _subscribed = true;
}

void RewardVideoButton::OnAvailabilityChanged(bool /*available*/) {
    // An inactive button needs no check now, as OnEnable starts one when it comes back.
    if (enabled() && gameObject()->activeInHierarchy()) restart();
}

void RewardVideoButton::OnEnable() { restart(); }

void RewardVideoButton::restart() {
    // One poll at a time: a second one could switch the button on while the first has just
    // switched it off.
    StopCoroutine(checkRewardedRoutine);
    checkRewardedRoutine = StartCoroutine(CheckRewarded());
}

// The button is off from the first step until an ad is available, looked for at the end of the
// frame and then once a second. The routine ends at the first success; a later loss of the ad is
// noticed through OnAvailabilityChanged, which starts it again.
engine::Routine RewardVideoButton::CheckRewarded() {
    if (engine::Button* button = Target()) button->SetInteractable(false);
    co_await engine::WaitForEndOfFrame();
    auto available = [this] {
        kavo::IAdManager& ads = kavo::KavoCore::AdManager();
        // Read at each poll, so changing UseInterstitial takes effect while waiting.
        return UseInterstitial ? ads.IsInterstitialAvailable() : ads.IsRewardedAvailable();
    };
    while (!available()) co_await engine::WaitForSecondsRealtime(1);
    if (engine::Button* button = Target()) button->SetInteractable(true);
}

void RewardVideoButton::OnDisable() {
    // The poll that would switch the button on is about to stop, so without this it could stay off
    // for good.
    if (engine::Button* button = Target()) button->SetInteractable(true);
    StopCoroutine(checkRewardedRoutine);
}

void RewardVideoButton::ToggleRewarded(bool on) {
    SetEnabled(on);
    if (!on)
        if (engine::Button* button = Target()) button->SetInteractable(true);
}

void RewardVideoButton::restartAll() {
    engine::GameObject* canvas = engine::Engine::Current().Find("Canvas");
    if (!canvas) return;
    // Buttons that are disabled or hidden are passed over, which keeps their targets interactable
    // as OnDisable left them.
    for (RewardVideoButton* b : canvas->GetComponentsInChildren<RewardVideoButton>())
        if (b->enabled() && b->gameObject()->activeInHierarchy()) b->restart();
}
