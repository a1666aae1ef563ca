/*
 * Drives the panels through which floors are bought, labelled and turned into player levels. The
 * purchase canvas holds the current offers and price, swaps its buy button for shop cards by scale
 * tweens, and passes the chosen offer to its floor once the closing tween ends. The floor label
 * listens to the product lines of its play field and recomputes its totals on each level-up. The
 * construction popup compares the tower's floor count with the count the next level needs, and
 * uses two routines, one to show and one to hide, that must not overlap.
 */
#include "screens/FloorPanels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "economy/FloorConfig.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "records/GameData.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "screens/MoneyText.h"

namespace screens {

// ---- cards

void FloorSelectionCard::SetFloor(const FloorConfig& floor) {
    if (_shopIcon) _shopIcon->SetSprite(floor.Icon());
    std::string title = floor.Title();
    for (char& c : title) {
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        // "Coffee Shop" becomes "COFFEE", a line break, "SHOP".
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == ' ') c = '\n';
    }
    if (_title) _title->SetText(std::move(title));
}

// ---- purchase canvas

bool FloorPurchaseCanvas::CardsShown() const {
    // Being active is not enough: ToggleOff shrinks the cards to zero but leaves their object
    // active.
    return _selectionParent && _selectionParent->gameObject()->activeSelf() && _selectionParent->transform()->localScale().x > 0;
}

// Can be called again for each new set of offers. The currency event is joined once, and the
// maximum state is cleared before SetPrice, which would otherwise return without writing the
// price.
void FloorPurchaseCanvas::UpdateCanvas(const std::vector<FloorConfigPtr>& offers, double value) {
    if (!_registeredEvents) {
        CurrentGame::CurrencyChanged.Add(this, &FloorPurchaseCanvas::OnCurrencyChanged);
        _registeredEvents = true;
    }
    _currentOffers = offers;
    _maxed = false;
    SetPrice(value);
    ResetCanvas();
    // With fewer than two offers there is no choice to make, and the buy button leads straight to
    // the purchase.
    if (_currentOffers.size() < 2) return;
    for (std::size_t i = 0; i < _floorCards.size() && i < _currentOffers.size(); ++i) {
        FloorSelectionCard* card = _floorCards[i].Get();
        if (!card || !_currentOffers[i]) continue;
        card->SetFloor(*_currentOffers[i]);
        if (engine::Button* build = card->BuildButton()) {
            // The cards are reused, so the handler of the previous offers has to go, or one tap
            // would raise several purchases.
            build->OnClick.Clear();
            // The handler keeps the index, not the offer, so Raise looks it up in the list that is
            // current when the closing tween ends.
            build->OnClick.Add([this, i] { ToggleOff([this, i] { Raise(i); }); });
        }
    }
}

void FloorPurchaseCanvas::Raise(std::size_t offer) {
    Floor* floor = _parentFloor.Get();
    // The bounds check also covers an empty offer list, for which OnInitialPurchaseClicked still
    // asks for offer 0.
    if (floor && offer < _currentOffers.size()) floor->OnPurchaseFloorClicked(_currentOffers[offer]);
}

void FloorPurchaseCanvas::SetPrice(double value) {
    // The price is stored even at the maximum, so that ToggleMaxed(false) can show it again.
    _currentValue = value;
    if (_maxed) return;
    if (_bottomPriceText) _bottomPriceText->SetText("$" + StringExtensions::ShortMoney(value));
    if (_purchaseButtonText)
        _purchaseButtonText->SetText(value > 0 ? "Buy Floor\n$" + StringExtensions::ShortMoney(value) : "Buy Floor\nFree");
    RefreshInteractable();
}

void FloorPurchaseCanvas::RefreshInteractable() {
    if (!_initialPurchaseButton) return;
    // A price that is not a finite amount can never be paid.
    const bool payable = !_maxed && GameManager::IsPayable(_currentValue) && _currentValue <= CurrentGame::money();
    _initialPurchaseButton->SetInteractable(payable);
}

void FloorPurchaseCanvas::OnCurrencyChanged(double, double) { RefreshInteractable(); }

// Brings the canvas back to its first state, the buy button alone. Active cards shrink first and
// the button grows after them, 0.2 s each and 0.4 s together. If the cards are inactive, the
// button returns at once, and a button already active at full scale is left as it is.
void FloorPurchaseCanvas::ResetCanvas() {
    engine::RectTransform* cards = _selectionParent.Get();
    engine::Button* button = _initialPurchaseButton.Get();
    // The tween callbacks outlive this call, so they hold references and check them before
    // touching either object.
    engine::Ref<engine::RectTransform> cardsRef(cards);
    engine::Ref<engine::Button> buttonRef(button);
    if (cards && cards->gameObject()->activeSelf()) {
        engine::KillTweens(cards->transform());
        engine::TweenScale(cards->transform(), 0.0f, kToggleSeconds).SetEase(engine::Ease::InBack).OnComplete([cardsRef, buttonRef] {
            if (cardsRef) cardsRef->gameObject()->SetActive(false);
            if (engine::Button* b = buttonRef.Get()) {
                b->gameObject()->SetActive(true);
                engine::TweenScale(b->transform(), 1.0f, kToggleSeconds).SetEase(engine::Ease::OutBack);
            }
        });
    } else if (button && (!button->gameObject()->activeSelf() || button->transform()->localScale().x < 1)) {
        // Only the button to bring back: nothing to wait for.
        button->gameObject()->SetActive(true);
        engine::KillTweens(button->transform());
        engine::TweenScale(button->transform(), 1.0f, kToggleSeconds).SetEase(engine::Ease::OutBack);
    }
    // Writes the price again and recomputes whether the button can be pressed, which
    // OnInitialPurchaseClicked had switched off.
    SetPrice(_currentValue);
}

void FloorPurchaseCanvas::OnInitialPurchaseClicked() {
    if (_maxed) return;
    if (_currentOffers.size() < 2) {
        // The purchase waits for the closing tween; Raise does nothing if there is no offer 0.
        ToggleOff([this] { Raise(0); });
        return;
    }
    engine::Button* button = _initialPurchaseButton.Get();
    if (!button) return;
    // Blocks a second tap while the button shrinks.
    button->SetInteractable(false);
    engine::Haptics::Light();
    engine::Ref<engine::Button> buttonRef(button);
    engine::Ref<engine::RectTransform> cardsRef = _selectionParent;
    engine::KillTweens(button->transform());
    engine::TweenScale(button->transform(), 0.0f, kToggleSeconds).SetEase(engine::Ease::InBack).OnComplete([buttonRef, cardsRef] {
        if (buttonRef) buttonRef->gameObject()->SetActive(false);
        if (engine::RectTransform* cards = cardsRef.Get()) {
            cards->gameObject()->SetActive(true);
            // The cards start from zero each time, whatever scale an earlier tween left them with.
            cards->transform()->SetLocalScale(glm::vec3(0.0f));
            engine::TweenScale(cards->transform(), 1.0f, kToggleSeconds).SetEase(engine::Ease::OutBack);
        }
    });
}

// Shrinks the button and the cards together, then runs the callback. The callback hangs on the
// cards' tween, so without cards it runs at once. Neither object is deactivated here, which is why
// ResetCanvas looks at the button's scale as well as its active flag.
void FloorPurchaseCanvas::ToggleOff(std::function<void()> cb) {
    if (engine::Button* button = _initialPurchaseButton.Get()) {
        engine::KillTweens(button->transform());
        engine::TweenScale(button->transform(), 0.0f, kToggleSeconds).SetEase(engine::Ease::InBack);
    }
    engine::RectTransform* cards = _selectionParent.Get();
    if (!cards) {
        if (cb) cb();
        return;
    }
    engine::KillTweens(cards->transform());
    engine::TweenScale(cards->transform(), 0.0f, kToggleSeconds).SetEase(engine::Ease::InBack).OnComplete([cb] {
        if (cb) cb();
    });
}

void FloorPurchaseCanvas::ToggleMaxed(bool maxedOut) {
    // Set before SetPrice is called, because SetPrice and RefreshInteractable both read it.
    _maxed = maxedOut;
    if (!maxedOut) {
        SetPrice(_currentValue);
        return;
    }
    if (_initialPurchaseButton) _initialPurchaseButton->SetInteractable(false);
    if (_purchaseButtonText) _purchaseButtonText->SetText("Maximum Floor\nReached!");
    if (_bottomPriceText) _bottomPriceText->SetText("");
}

void FloorPurchaseCanvas::OnDestroy() {
    if (_registeredEvents) CurrentGame::CurrencyChanged.Remove(this, &FloorPurchaseCanvas::OnCurrencyChanged);
    _registeredEvents = false;
}

// ---- floor label

void FloorUI::Init(idle::PlayField* playField, std::shared_ptr<FloorData> floorData, int floorIdx) {
    // The old lines are left before _playField changes, since Unsubscribe uses that reference to
    // tell whether their pointers still hold. A repeated Init therefore does not stack up
    // callbacks.
    Unsubscribe();
    _playField = playField;
    _floorData = std::move(floorData);
    _floorIdx = floorIdx;
    if (playField)
        for (const auto& line : playField->ProductContainers()) {
            line->LevelUp.Add(this, &FloorUI::ProductUpgradedCallback);
            _lines.push_back(line.get());
        }
    Refresh();
}

void FloorUI::Refresh() {
    // The index counts from zero, the label from one.
    if (floorNumberText) floorNumberText->SetText(std::to_string(_floorIdx + 1));
    idle::PlayField* field = _playField.Get();
    const FloorConfig* config = field ? field->FloorConfig().get() : nullptr;
    if (shopNameText) shopNameText->SetText(config ? config->Title() : std::string());
    // The levels of all products are added up and compared with the sum of the lines' maximum
    // levels. Levels 10, 5 and 0 show "LVL 15", and with three lines of at most 100 each the bar
    // is filled to 15 / 300 = 0.05. Without lines the total is 0 and the bar stays empty instead
    // of dividing by zero.
    int sum = 0;
    if (_floorData)
        for (int level : _floorData->productLevels) sum += level;
    if (levelText) levelText->SetText(engine::Log::Format("LVL {0}", sum));
    int total = 0;
    if (field)
        for (const auto& line : field->ProductContainers()) total += line->MaxLevel();
    if (levelFillImage) levelFillImage->SetFillAmount(total > 0 ? static_cast<float>(sum) / static_cast<float>(total) : 0.0f);
}

void FloorUI::Unsubscribe() {
    // The lines belong to the play field: only while it lives are they there to leave.
    if (_playField)
        for (idle::ProductContainer* line : _lines) line->LevelUp.Remove(this, &FloorUI::ProductUpgradedCallback);
    _lines.clear();
}

void FloorUI::OnDestroy() { Unsubscribe(); }

// ---- construction popup

int FloorsForNextLevel(int levelNo) { return 2 + 3 * std::max(0, levelNo); }

namespace {

GameManager* Manager() { return Lazy::gameManager; }

}  // namespace

// Without a manager or a tower the answer is no. At level 1 the tower needs 2 + 3 = 5 floors, so 4
// floors are too few and 5 are enough.
bool ConstructionPopup::CheckNextLevelAvailable() const {
    GameManager* gm = Manager();
    const Tower* tower = gm ? gm->currentTower.Get() : nullptr;
    return tower && tower->FloorCount() >= FloorsForNextLevel(gm->currentGameData.levelNo);
}

void ConstructionPopup::Refresh() {
    GameManager* gm = Manager();
    const int level = gm ? gm->currentGameData.levelNo : 0;
    const Tower* tower = gm ? gm->currentTower.Get() : nullptr;
    const bool available = CheckNextLevelAvailable();
    if (levelText) levelText->SetText(engine::Log::Format("Level {0}", level));
    if (upgradeButton) upgradeButton->SetInteractable(available);
    if (nextLevelPriceText) nextLevelPriceText->SetText(engine::Log::Format("Level {0}", level + 1));
    if (disableText) {
        // At level 1 with 3 floors built, 5 - 3 = 2 are missing; without a tower the full 5 count
        // as missing. One missing floor has its own text for the singular.
        const int missing = FloorsForNextLevel(level) - (tower ? tower->FloorCount() : 0);
        disableText->SetText(available      ? "Ready!"
                             : missing == 1 ? "Build 1 more floor"
                                            : engine::Log::Format("Build {0} more floors", missing));
    }
}

void ConstructionPopup::RefreshUI(double, double) {}

void ConstructionPopup::ShowPopup() {
    engine::Haptics::Light();
    // A hide still waiting would deactivate the popup shortly after it opened, so both routines
    // are stopped. The stopped hide can no longer clear _hideStarted, so that is done here too.
    StopCoroutine(showPopupRoutine);
    StopCoroutine(hidePopupRoutine);
    showPopupRoutine = {};
    hidePopupRoutine = {};
    _hideStarted = false;
    if (!_subscribed) {
        CurrentGame::CurrencyChanged.Add(this, &ConstructionPopup::RefreshUI);
        _subscribed = true;
    }
    gameObject()->SetActive(true);
    _open = true;
    Refresh();
    showPopupRoutine = StartCoroutine(ShowRoutine());
}

engine::Routine ConstructionPopup::ShowRoutine() {
    if (insideRect) {
        // Drops a shrink left over from an interrupted hide before the popup grows from 0.8 to
        // full size.
        engine::KillTweens(insideRect->transform());
        insideRect->transform()->SetLocalScale(glm::vec3(0.8f));
        engine::TweenScale(insideRect->transform(), 1.0f, appearTime).SetEase(engine::Ease::OutBack);
    }
    co_await engine::WaitForSeconds(appearTime);
}

void ConstructionPopup::NextLevelButtonClicked() {
    GameManager* gm = Manager();
    // Checked again at the click, so the level rises only if the tower has enough floors at that
    // moment.
    if (!gm || !CheckNextLevelAvailable()) return;
    // The popup leaves the event before the level is raised, so currency changes made by that step
    // no longer reach it. HideRoutine sees the cleared flag and does not remove it twice.
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &ConstructionPopup::RefreshUI);
    _subscribed = false;
    gm->NextLevel();  // raises the level and saves at once
    HidePopup();
}

void ConstructionPopup::HidePopup() {
    // A popup that is closed or already closing ignores further calls, so one hide routine runs at
    // a time.
    if (_hideStarted || !_open) return;
    _hideStarted = true;
    hidePopupRoutine = StartCoroutine(HideRoutine());
}

engine::Routine ConstructionPopup::HideRoutine() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &ConstructionPopup::RefreshUI);
    _subscribed = false;
    _open = false;
    if (insideRect) engine::TweenScale(insideRect->transform(), 0.0f, appearTime).SetEase(engine::Ease::InBack);
    // The object stays active until the shrink has had its time, and is switched off afterwards.
    co_await engine::WaitForSeconds(appearTime);
    _hideStarted = false;
    gameObject()->SetActive(false);
}

void ConstructionPopup::OnDestroy() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &ConstructionPopup::RefreshUI);
    _subscribed = false;
    // The tween must not go on writing to a rectangle whose popup is gone.
    if (insideRect) engine::KillTweens(insideRect->transform());
}

}  // namespace screens
