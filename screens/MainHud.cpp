/*
 * Keeps the main screen in step with the game: wallet text, the two "something is affordable"
 * markers, the upgrades button's height above the ad banner, warnings, floating earnings and the
 * markers that follow world objects. Game code reaches it through the interfaces handed out by
 * Hooks, while buttons call the click handlers. Wallet changes, upgrade checks and new floor
 * offers all end in CheckIndicators, which stays idle until the delayed start has subscribed to
 * the wallet. Earnings labels and world markers are pooled: each hands itself back through a
 * callback and is taken out again before a new one is instantiated.
 */
#include "screens/MainHud.h"

#include <algorithm>
#include <cmath>

#include "economy/FloorConfig.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/camera/Camera.h"
#include "engine/platform/AdMediation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "idle/template/GridObjectSupply.h"
#include "screens/Banner.h"
#include "screens/CanvasHighlighter.h"
#include "screens/Feedback.h"
#include "screens/FloorPanels.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MoneyText.h"
#include "screens/Popup.h"
#include "screens/ScreenPosition.h"
#include "screens/SettingsPopup.h"
#include "screens/UpgradeIndicator.h"
#include "screens/UpgradePopup.h"

namespace screens {

// The pointers are borrowed, so whoever keeps the hooks must drop them before this HUD or its
// upgrades popup goes away. The popup entry is null when none is assigned.
ScreenHooks MainHud::Hooks() {
    ScreenHooks hooks;
    hooks.upgradesPopup = upgradesPopup.Get();
    hooks.purchasePanel = this;
    hooks.moneyFeedback = this;
    hooks.upgradeIndicators = this;
    hooks.playerScreens = this;
    return hooks;
}

void MainHud::SingletonStarted() {
    SetMoneyText(CurrentGame::money());
    engine::Ref<MainHud> self(this);
    engine::DelayedCall(
        kWalletListenDelay,
        [self] {
            if (MainHud* hud = self.Get()) hud->StartListening();
        },
        true)
        .SetLink(gameObject());
    engine::Log::Info("[BANNER] Registered");
    // Lambdas cannot be found again by comparison, so their tokens are kept. The slot order must
    // match the removals in SingletonDestroyed.
    _bannerTokens[0] = engine::AdMediation::BannerLoaded().Add([this] { OnBannerExpanded(); });
    _bannerTokens[1] = engine::AdMediation::BannerExpanded().Add([this] { OnBannerExpanded(); });
    _bannerTokens[2] = engine::AdMediation::BannerLoadFailed().Add([this] { OnBannerFailed(); });
    _bannerTokens[3] = engine::AdMediation::BannerCollapsed().Add([this] { OnBannerCollapsed(); });
    _bannerListening = true;
    if (upgradesPopup) upgradesPopup->UpgradesChecked.Add(this, &MainHud::CheckIndicators);
}

void MainHud::StartListening() {
    CheckIndicators();
    if (!_walletListening) {
        CurrentGame::CurrencyChanged.Add(this, &MainHud::OnCurrencyChanged);
        _walletListening = true;
    }
}

// Mirrors the start step by step. The HUD can be destroyed before the delayed start has run, so
// the flags decide what there is to remove.
void MainHud::SingletonDestroyed() {
    if (_walletListening) CurrentGame::CurrencyChanged.Remove(this, &MainHud::OnCurrencyChanged);
    _walletListening = false;
    if (_bannerListening) {
        engine::AdMediation::BannerLoaded().Remove(_bannerTokens[0]);
        engine::AdMediation::BannerExpanded().Remove(_bannerTokens[1]);
        engine::AdMediation::BannerLoadFailed().Remove(_bannerTokens[2]);
        engine::AdMediation::BannerCollapsed().Remove(_bannerTokens[3]);
        _bannerListening = false;
    }
    if (upgradesPopup) upgradesPopup->UpgradesChecked.Remove(this, &MainHud::CheckIndicators);
}

void MainHud::OnCurrencyChanged(double /*previous*/, double current) {
    CheckIndicators();
    SetMoneyText(current);
}

void MainHud::SetMoneyText(double value) {
    if (moneyText) moneyText->SetText(MoneyText::HudShortMoney(value));
}

// Compares what each marker should show with whether it is open and acts only on a difference, so
// frequent wallet changes do not restart its animation. Without a game manager the level counts as
// 0, which keeps the upgrades marker hidden even if something is affordable; the map marker does
// not depend on the level.
void MainHud::CheckIndicators() {
    if (!_walletListening) return;  // the HUD looks at the wallet only from its delayed start on
    GameManager* gm = Lazy::gameManager;
    const int level = gm ? gm->currentGameData.levelNo : 0;
    if (UpgradeIndicator* marker = upgradesIndicator.Get()) {
        const bool show = level > 0 && upgradesPopup && upgradesPopup->AnyAffordable();
        if (show && !marker->Open()) marker->Show(0);
        if (!show && marker->Open()) marker->Fade(false);
    }
    if (UpgradeIndicator* marker = mapIndicator.Get()) {
        const bool show = constructionPopup && constructionPopup->CheckNextLevelAvailable();
        if (show && !marker->Open()) marker->Show(0);
        if (!show && marker->Open()) marker->Fade(false);
    }
}

void MainHud::UpgradesButtonClicked() {
    engine::Haptics::Light();
    if (upgradesPopup) upgradesPopup->ShowPopup();
}

void MainHud::BoostersButtonClicked() {
    engine::Haptics::Light();
    // The popup is stored under another type, so the cast finds its IPopup side. An unassigned
    // popup, or one without that interface, gives null and the tap only vibrates.
    if (auto* popup = dynamic_cast<IPopup*>(boostersPopup.Get())) popup->ShowPopup();
}

void MainHud::OnSettingsButtonClicked() {
    engine::Haptics::Light();
    SettingsPopup::show();
}

void MainHud::MapButtonClicked() {
    if (constructionPopup) constructionPopup->ShowPopup();
}

void MainHud::OnBannerExpanded() {
    engine::Log::Info("[BANNER] Expanded");
    if (!upgradesButtonRect) return;
    const float height = BannerSizeHelper::CalculateBannerHeight(canvasRT.Get());
    // The height is set from the fixed base, not added to the current one, so a loaded event
    // followed by an expanded event does not lift the button twice. With a banner 100 high it sits
    // at kUpgradesButtonY + 100 after either.
    upgradesButtonRect->SetAnchoredPosition({upgradesButtonRect->anchoredPosition().x, height + kUpgradesButtonY});
}

void MainHud::OnBannerCollapsed() {
    engine::Log::Info("[BANNER] Collapsed");
    if (upgradesButtonRect) upgradesButtonRect->SetAnchoredPosition({upgradesButtonRect->anchoredPosition().x, kUpgradesButtonY});
}

void MainHud::OnBannerFailed() { OnBannerCollapsed(); }

// A new warning replaces the one on screen. The tweens run apart from the routine, so stopping the
// routine alone would let an old fade go on dimming the new text; the alpha tween hangs on the
// text and the scale tween on its transform, hence two kills. A routine left running would hide
// the new warning early.
void MainHud::ShowWarningText(std::string warning) {
    if (showWarningRoutine.IsRunning()) {
        if (warningText) {
            engine::KillTweens(warningText.Get());
            engine::KillTweens(warningText->transform());
        }
        StopCoroutine(showWarningRoutine);
    }
    showWarningRoutine = StartCoroutine(WarningRoutine(std::move(warning)));
}

// Pops in over 0.25 s, starts fading at 1 s and is switched off at 2 s, when the 1 s fade is done.
// The label may be destroyed during a wait, so warningText is checked again after each one instead
// of using the local pointer.
engine::Routine MainHud::WarningRoutine(std::string warning) {
    engine::Text* text = warningText.Get();
    if (!text) co_return;
    text->SetText(std::move(warning));
    text->SetAlpha(1);
    text->transform()->SetLocalScale(glm::vec3(0.6f));
    text->gameObject()->SetActive(true);
    engine::TweenScale(text->transform(), 1.0f, 0.25).SetEase(engine::Ease::OutBack);
    co_await engine::WaitForSeconds(1);
    if (warningText) engine::TweenAlpha(warningText.Get(), 0.0f, 1);
    co_await engine::WaitForSeconds(1);
    if (warningText) warningText->gameObject()->SetActive(false);
}

void MainHud::ShowEarned(double amount, float x, float y, float z) {
    if (!_floatingTextTemplate) return;
    engine::Canvas* focus = CanvasHighlighter::Instance()->FocusCanvas();
    engine::GameObject* go = nullptr;
    // Pooled labels may have been destroyed meanwhile; dead entries are dropped until a live one
    // turns up or the pool is empty.
    while (!go && !_spentLabels.empty()) {
        go = _spentLabels.back().Get();
        _spentLabels.pop_back();
    }
    if (!go) go = engine::Instantiate(_floatingTextTemplate, focus->transform());
    auto* label = go ? go->GetComponent<FloatingText>() : nullptr;
    if (!label) return;
    go->SetActive(true);
    engine::Ref<MainHud> self(this);
    // A label can outlive the HUD, so the callback holds a checked reference. With the HUD gone
    // there is no pool to return to, and the label is destroyed.
    label->onFinished = [self](FloatingText* spent) {
        spent->gameObject()->SetActive(false);
        if (MainHud* hud = self.Get()) hud->_spentLabels.emplace_back(spent->gameObject());
        else engine::Destroy(spent->gameObject());
    };
    if (label->_rt) label->_rt->SetAnchoredPosition(Shoutout::GetScreenPos({x, y, z}, 20, UICanvas.Get()));
    label->SetString("+$" + StringExtensions::ShortMoney(amount));
    label->SetIcon(-1);
    label->StartFloating(50, 0, 0.6f);
}

// Finds the purchase canvas on the tower's empty floor, or null when any link of that chain is
// missing.
FloorPurchaseCanvas* MainHud::PurchaseCanvas() {
    GameManager* gm = Lazy::gameManager;
    Tower* tower = gm ? gm->currentTower.Get() : nullptr;
    Floor* slot = tower ? tower->EmptyFloor() : nullptr;
    return slot ? slot->gameObject()->GetComponentInChildren<FloorPurchaseCanvas>(true) : nullptr;
}

void MainHud::SetOffers(Floor& floor, const std::vector<std::shared_ptr<const FloorConfig>>& offers, double price) {
    auto* canvas = floor.gameObject()->GetComponentInChildren<FloorPurchaseCanvas>(true);
    if (!canvas) return;
    canvas->_parentFloor = &floor;
    canvas->UpdateCanvas(offers, price);
    const Tower* tower = floor.gameObject()->GetComponentInParent<Tower>();
    const bool atTop = tower && (tower->FloorCount() >= tower->MaxFloors() || tower->TopReached());
    // Applied after UpdateCanvas has filled in the offers. A tower with 10 of 10 floors is maxed
    // at any price, and a price that IsPayable rejects maxes the panel even when the floor has no
    // tower above it.
    if (atTop || !GameManager::IsPayable(price)) canvas->ToggleMaxed(true);
    CheckIndicators();
}

void MainHud::LateUpdate() {
    if (!_camera || !_camera->IsActiveAndEnabled()) _camera = engine::Camera::main();
    const engine::Camera* camera = _camera.Get();
    if (!camera) return;
    const glm::vec3 at = camera->transform()->position();
    // Markers are placed again only when the camera has moved, so a still camera costs one
    // comparison per frame.
    if (at == _cameraAt) return;
    _cameraAt = at;
    for (auto& marker : _followers)
        if (marker) marker->Place();
}

void MainHud::PlayClickWave(glm::vec2 screenPosition) {
    if (clickWave) clickWave->SetAnim(screenPosition);
}

void MainHud::OpenProductPopup(idle::GridObjectSupply& station) {
    if (itemUpgradePopup) itemUpgradePopup->ShowPopup(nullptr, &station, false);
}

void MainHud::ResetPurchasePanel() {
    if (FloorPurchaseCanvas* canvas = PurchaseCanvas()) canvas->ResetCanvas();
}

// Returns a marker the HUD keeps in its pool, so the caller must not destroy it; null when the
// template or the canvas is missing.
idle::IUpgradeIndicator* MainHud::CreateUpgradeIndicator(const glm::vec3& worldPosition) {
    if (!_upgradeIndicatorTemplate || !UICanvas) return nullptr;
    UpgradeIndicator* marker = nullptr;
    while (!marker && !_retiredMarkers.empty()) {
        marker = _retiredMarkers.back().Get();
        _retiredMarkers.pop_back();
    }
    if (!marker) {
        engine::GameObject* go = engine::Instantiate(_upgradeIndicatorTemplate, markerLayer ? markerLayer.Get() : UICanvas->transform());
        marker = go ? go->GetComponent<UpgradeIndicator>() : nullptr;
        if (!marker) return nullptr;
        engine::Ref<MainHud> self(this);
        // Set once at creation, as a reused marker keeps its callback.
        marker->onRetired = [self](UpgradeIndicator* retired) {
            if (MainHud* hud = self.Get()) hud->_retiredMarkers.emplace_back(retired);
            else engine::Destroy(retired->gameObject());
        };
    }
    marker->parentCanvas = UICanvas;
    // Retired markers stay in the follower list, so a reused one is usually there already; adding
    // it again would place it twice per camera move. Destroyed ones are cleared out here.
    std::erase_if(_followers, [](const engine::Ref<UpgradeIndicator>& m) { return !m; });
    if (std::find(_followers.begin(), _followers.end(), engine::Ref<UpgradeIndicator>(marker)) == _followers.end())
        _followers.emplace_back(marker);
    // LateUpdate waits for camera movement, so without this first placement a marker made under a
    // still camera would sit in the wrong spot.
    if (marker->_rectTransform)
        marker->_rectTransform->SetAnchoredPosition(
            ObjectScreenPosition::GetObjectAnchoredPosition(UICanvas.Get(), engine::Camera::main(), worldPosition));
    return marker;
}

}  // namespace screens
