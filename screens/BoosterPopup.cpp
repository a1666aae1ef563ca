/*
 * Lists the booster service's offers as rows and keeps them current. ShowPopup subscribes to the
 * service, builds the rows and starts Recheck; pressing a row buys or watches through the service,
 * and ActivateBooster then starts that row's Countdown. The service stays the source of truth:
 * rows hold an offer's id and a copy of the running booster, and ask again at each check. A
 * finished countdown sets the popup's _rebuildPending, which Recheck turns into a new list.
 */
#include "screens/BoosterPopup.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/BoosterService.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "screens/MoneyText.h"

// ----- rows -----

const BoosterUpgrade* BoosterItem::Offer() const {
    // Looked up by id on each use, so no pointer to an offer is kept between calls. The result is
    // null when the service is gone or no longer has the id.
    const BoosterService* service = _service.Get();
    return service ? service->FindOffer(id) : nullptr;
}

void BoosterItem::Init(const BoosterUpgrade& offer, BoosterService& service, BoosterPopup* popup) {
    _service = engine::Ref<BoosterService>(&service);
    _popup = engine::Ref<BoosterPopup>(popup);
    id = offer.Id();
    if (engine::Text* t = descriptionText.Get()) t->SetText(offer.Description());
    if (engine::Text* t = upgradeText.Get()) t->SetText(offer.Title());
    if (engine::Text* t = upgradePrice.Get()) t->SetText(offer.rewarded ? "FREE" : MoneyText::HudShortMoney(service.PriceOf(offer)));
    if (engine::Image* icon = _priceIcon.Get()) icon->SetSprite(offer.rewarded ? _rewardedSprite : _moneySprite);
    if (engine::Image* icon = iconImage.Get()) icon->SetSprite("UpgradeIcons/" + offer.IconName());
    if (engine::Button* button = upgradeButton.Get()) {
        // Dropping the old handler first keeps a second Init on the same row from making one press
        // count twice.
        button->OnClick.Remove(_clickToken);
        _clickToken = button->OnClick.Add([this] { ButtonClicked(); });
    }
    CheckUpgradeButtonInteractibility();
    // Comes after the price and button are set, because a countdown replaces the price text with
    // the time left.
    if (service.ActiveBooster(id)) ActivateBooster();
}

void BoosterItem::CheckUpgradeButtonInteractibility() {
    const BoosterService* service = _service.Get();
    // Offer() goes through the same service, so a non-null offer also means a non-null service in
    // the price update below.
    const BoosterUpgrade* offer = Offer();
    const std::string warning = service && offer ? service->WarningText(*offer) : "This booster is not on offer";
    // An empty warning is the service's way of saying that the offer can be taken now; the same
    // text decides the button and the visibility of the warning.
    if (engine::Button* button = upgradeButton.Get()) button->SetInteractable(warning.empty());
    if (engine::Text* text = _warningText.Get()) {
        text->SetText(warning);
        text->gameObject()->SetActive(!warning.empty());
    }
    // A money price follows the tower's income while the row is idle.
    if (offer && !offer->rewarded && !CountingDown())
        if (engine::Text* t = upgradePrice.Get()) t->SetText(MoneyText::HudShortMoney(service->PriceOf(*offer)));
}

void BoosterItem::ButtonClicked() {
    engine::Haptics::Light();
    BoosterService* service = _service.Get();
    const BoosterUpgrade* offer = Offer();
    if (!service || !offer) return;
    if (!offer->rewarded) {
        // A refused purchase starts nothing; the row is checked again so that it shows the current
        // reason.
        if (service->Purchase(*offer)) ActivateBooster();
        else CheckUpgradeButtonInteractibility();
        return;
    }
    // Hiding or rebuilding the popup destroys its rows while a video may still be playing, so the
    // callback holds a Ref and skips a row that is gone.
    engine::Ref<BoosterItem> self(this);
    service->WatchRewarded(*offer, [self](bool started) {
        if (BoosterItem* row = self.Get()) {
            if (started) row->ActivateBooster();
            else row->CheckUpgradeButtonInteractibility();
        }
    });
}

void BoosterItem::ActivateBooster() {
    const BoosterService* service = _service.Get();
    const BoosterData* running = service ? service->ActiveBooster(id) : nullptr;
    // Without a running booster the row is left as it is, including a countdown already under way.
    if (!running) return;
    _activeData = *running;
    // A repeated activation replaces the countdown, so two routines do not write to the same text.
    StopCoroutine(_timerRoutine);
    _timerRoutine = StartCoroutine(Countdown());
}

// Once a second, takes the latest record, checks the button, then writes the time and the bar. The
// check goes before the time text because it can write the money price into that same text.
engine::Routine BoosterItem::Countdown() {
    if (engine::Image* icon = _priceIcon.Get()) icon->gameObject()->SetActive(false);
    while (true) {
        // A stacked activation moves the end: the service's record is the one to follow.
        if (const BoosterService* service = _service.Get())
            if (const BoosterData* running = service->ActiveBooster(id)) _activeData = *running;
        CheckUpgradeButtonInteractibility();
        const engine::TimeSpan left = _activeData.EndTime() - engine::Clock::UtcNow();
        if (left.Ticks() <= 0) {
            // The list is not rebuilt from here: PopulateItems would destroy this row while its
            // own routine is running, and could change _items while OnServiceChanged is walking
            // it.
            if (BoosterPopup* popup = _popup.Get()) popup->_rebuildPending = true;
            co_return;
        }
        if (engine::Text* t = upgradePrice.Get()) t->SetText(StringExtensions::ToDottedTimerStringForSeconds(left, true));
        const BoosterUpgrade* offer = Offer();
        // The bar empties as time passes: 45 seconds left of 60 gives 0.75. Stacking can leave
        // more than one duration, such as 90 of 60, and min holds that at a full bar. A duration
        // of zero is skipped, as it cannot be divided by.
        if (engine::Image* fill = _fillImage.Get(); fill && offer && offer->duration > 0)
            fill->SetFillAmount(static_cast<float>(std::min(1.0, left.TotalSeconds() / offer->duration)));
        co_await engine::WaitForSecondsRealtime(1);
    }
}

void BoosterItem::OnDestroy() {
    if (engine::Button* button = upgradeButton.Get()) button->OnClick.Remove(_clickToken);
    StopCoroutine(_timerRoutine);
}

// ----- popup -----

void BoosterPopup::Start() {
    // This hook is how the HUD's income boost button reaches the popup.
    if (GameManager* gm = Lazy::gameManager) gm->hooks.boostersPopup = this;
    if (engine::Button* close = _closeButton.Get()) _closeToken = close->OnClick.Add([this] { HidePopup(); });
}

bool BoosterPopup::IsShown() const {
    const engine::GameObject* panel = _panelObject.Get();
    return panel && panel->activeSelf();
}

void BoosterPopup::ShowPopup() {
    GameManager* gm = Lazy::gameManager;
    BoosterService* service = gm ? gm->boosters.Get() : nullptr;
    // The subscription is kept while the service stays the same. For a new one, Unsubscribe has to
    // run before _service changes, since it removes the token from the service stored there.
    if (service != _service.Get()) {
        Unsubscribe();
        _service = engine::Ref<BoosterService>(service);
        if (service) _changedToken = service->Changed.Add([this] { OnServiceChanged(); });
    }
    if (engine::GameObject* panel = _panelObject.Get()) panel->SetActive(true);
    PopulateItems();
    if (engine::RectTransform* rect = insideRect.Get()) {
        // A popup reopened during its pop-in would otherwise have two tweens driving one scale.
        engine::KillTweens(rect->transform());
        rect->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
        engine::TweenScale(rect->transform(), 1.0f, appearTime).SetEase(engine::Ease::OutBack).SetUpdate(true);
    }
    StopCoroutine(_recheck);
    _recheck = StartCoroutine(Recheck());
}

void BoosterPopup::HidePopup() {
    StopCoroutine(_recheck);
    // The rows go with the popup and stop their countdowns in OnDestroy. The subscription to the
    // service remains, but its handler then finds no rows to update.
    ClearItems();
    if (engine::GameObject* panel = _panelObject.Get()) panel->SetActive(false);
}

void BoosterPopup::PopulateItems() {
    ClearItems();
    // A rebuild asked for earlier is met by this one. The flag is cleared before the rows are
    // made, so a countdown that ends during Init can set it again.
    _rebuildPending = false;
    BoosterService* service = _service.Get();
    engine::Transform* content = contentTransform.Get();
    // With no service, content or row prefab the list stays empty, as the old rows are already
    // cleared.
    if (!service || !content || !upgradeItem) return;
    for (const BoosterUpgrade& offer : service->Offers()) {
        BoosterItem* row = engine::Instantiate<BoosterItem>(upgradeItem, content);
        if (!row) continue;
        row->Init(offer, *service, this);
        _items.emplace_back(row);
    }
}

void BoosterPopup::ClearItems() {
    // Rows are destroyed at once, last to first, so old and new ones do not stand in the content
    // together. A Ref that is already empty is skipped.
    for (auto it = _items.rbegin(); it != _items.rend(); ++it)
        if (BoosterItem* row = it->Get()) engine::DestroyImmediate(row->gameObject());
    _items.clear();
}

engine::Routine BoosterPopup::Recheck() {
    while (true) {
        co_await engine::WaitForSecondsRealtime(1);
        // Runs in the popup's own routine, where replacing the rows is possible. An ended
        // countdown therefore shows for up to about a second before the rebuild.
        if (_rebuildPending) PopulateItems();
        else OnServiceChanged();
    }
}

void BoosterPopup::OnServiceChanged() {
    for (const auto& ref : _items)
        if (BoosterItem* row = ref.Get()) {
            // A booster started elsewhere gets its countdown here. A row already counting is just
            // checked, as Countdown itself picks up a moved end time.
            if (!row->CountingDown() && _service && _service->ActiveBooster(row->id)) row->ActivateBooster();
            else row->CheckUpgradeButtonInteractibility();
        }
}

void BoosterPopup::Unsubscribe() {
    if (BoosterService* service = _service.Get()) service->Changed.Remove(_changedToken);
    // The token is reset so that a later call does not remove the same subscription twice.
    _changedToken = {};
}

void BoosterPopup::OnDestroy() {
    Unsubscribe();
    if (engine::Button* close = _closeButton.Get()) close->OnClick.Remove(_closeToken);
    // Cleared just when it still points here, so that another popup which has registered since
    // keeps its place.
    if (GameManager* gm = Lazy::gameManager; gm && gm->hooks.boostersPopup == this) gm->hooks.boostersPopup = nullptr;
}
