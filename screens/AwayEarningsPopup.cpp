/*
 * Shows the game manager's current away offer and turns a button press into a CollectAwayEarnings
 * call with a factor of 1 or 2. Refresh is the single place that derives the display from the
 * offer; Start, the OfferChanged event and the end of a video lead to it. _waitingForVideo spans
 * the time between the ×2 press and the ad's answer and keeps both buttons off, even if Refresh
 * runs meanwhile.
 */
#include "screens/AwayEarningsPopup.h"

#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "screens/MoneyText.h"
#include "sdk/KavoCore.h"

bool AwayEarningsPopup::IsShown() const {
    const engine::GameObject* panel = _panel.Get();
    return panel && panel->activeSelf();
}

void AwayEarningsPopup::Start() {
    if (engine::Button* b = _collectButton.Get()) b->OnClick.Add([this] { Collect(); });
    if (engine::Button* b = _doubleButton.Get()) b->OnClick.Add([this] { CollectDouble(); });
    _gameManager = Lazy::gameManager;
    if (GameManager* gm = _gameManager.Get()) _offerToken = gm->away.OfferChanged.Add([this] { Refresh(); });
    // The offer may have been made before the subscription, so it is looked at once by hand.
    Refresh();
}

void AwayEarningsPopup::OnDestroy() {
    if (GameManager* gm = _gameManager.Get()) gm->away.OfferChanged.Remove(_offerToken);
}

void AwayEarningsPopup::Refresh() {
    GameManager* gm = _gameManager.Get();
    engine::GameObject* panel = _panel.Get();
    if (!panel) return;
    const bool offer = gm && gm->away.HasOffer();
    if (!offer) {
        panel->SetActive(false);
        return;
    }
    const AwayOffer& o = gm->away.Offer();
    if (engine::Text* t = _timeText.Get())
        t->SetText("Away for " + StringExtensions::ToTimerStringForSeconds(static_cast<float>(o.seconds)));
    if (engine::Text* t = _amountText.Get()) t->SetText("+$" + StringExtensions::ShortMoney(o.amount));
    // The pop-in runs just on the change from hidden to shown; a later refresh updates the texts
    // without replaying it.
    if (!panel->activeSelf()) {
        panel->SetActive(true);
        panel->transform()->SetLocalScale({0, 0, 0});
        engine::TweenScale(panel->transform(), {1, 1, 1}, ShowDuration).SetEase(engine::Ease::OutBack);
    }
    SetButtonsInteractable(!_waitingForVideo);
    // Must follow the call above, which sets both buttons alike: ×2 also needs a video ready.
    if (engine::Button* b = _doubleButton.Get()) b->SetInteractable(!_waitingForVideo && kavo::KavoCore::AdManager().IsRewardedAvailable());
}

void AwayEarningsPopup::SetButtonsInteractable(bool on) {
    if (engine::Button* b = _collectButton.Get()) b->SetInteractable(on);
    if (engine::Button* b = _doubleButton.Get()) b->SetInteractable(on);
}

void AwayEarningsPopup::Collect() {
    if (GameManager* gm = _gameManager.Get()) gm->CollectAwayEarnings(1);
}

void AwayEarningsPopup::CollectDouble() {
    if (_waitingForVideo) return;
    _waitingForVideo = true;
    SetButtonsInteractable(false);
    engine::Ref<AwayEarningsPopup> self(this);
    // A reward that comes after the popup went is still paid.
    kavo::KavoCore::AdManager().ShowRewardedVideo(std::string(RewardedPlacement), [self, gm = _gameManager](bool success) {
        // The manager is captured apart from the popup, so payment does not depend on the popup
        // still existing.
        if (success && gm) gm->CollectAwayEarnings(2);
        if (AwayEarningsPopup* popup = self.Get()) {
            popup->_waitingForVideo = false;
            popup->Refresh();
        }
    });
}
