/*
 * Runs the popup that sells product levels and the manager for one station, and the floaters that
 * announce its milestones. ShowPopup binds the station and its line, fills the texts and starts
 * the opening; Update then keeps the popup over the station while it is showing. Prices and button
 * states come from one purchase plan, recomputed from the current wallet at each refresh and again
 * at each purchase. Money changes refresh the buttons, level changes refresh the whole content,
 * and both are ignored while the popup is hidden. Show and hide routines replace each other and
 * share the _hideStarted flag.
 */
#include "screens/ItemLevelPopup.h"

#include <algorithm>
#include <cmath>

#include "economy/Effect.h"
#include "economy/GameProgressionConfig.h"
#include "economy/StatIds.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/UITweens.h"
#include "records/CurrentGame.h"
#include "game/Lazy.h"
#include "game/PlayerActions.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/template/GridObjectSupply.h"
#include "screens/MoneyText.h"
#include "screens/ScreenPosition.h"

namespace screens {

namespace StatIds = Kavo::EffectsSystem::StatIds;
using Kavo::EffectsSystem::Modifier;

// ---- floaters

void ItemFloater::ShowBonusFloater(std::string text, float delay, bool left) {
    // Replaces a message that is still waiting or sliding. Reset does not move the rectangle back,
    // so the new slide starts from wherever the old one stopped.
    Reset();
    floaterRoutine = StartCoroutine(FloaterRoutine(std::move(text), delay, left));
}

void ItemFloater::Reset() {
    StopCoroutine(floaterRoutine);
    floaterRoutine = {};
    if (rect) engine::KillTweens(rect->transform());
}

// The second wait of 2.4 s includes the 0.4 s slide out, so the text rests for 2 s before it
// slides back. With a delay of 0.2 s the whole run takes 0.2 + 2.4 + 0.4 = 3 s, after which the
// floater switches itself off.
engine::Routine ItemFloater::FloaterRoutine(std::string text, float delay, bool left) {
    if (bonusText) bonusText->SetText(std::move(text));
    co_await engine::WaitForSeconds(delay);
    // The side decides the sign of the target: positive for left, negative otherwise.
    if (rect) engine::TweenAnchorPosX(rect.Get(), left ? openAnchoredX : -openAnchoredX, 0.4).SetEase(engine::Ease::OutSine);
    co_await engine::WaitForSeconds(2.4);
    if (rect) engine::TweenAnchorPosX(rect.Get(), 0.0f, 0.4).SetEase(engine::Ease::InSine);
    co_await engine::WaitForSeconds(0.4);
    floaterRoutine = {};
    gameObject()->SetActive(false);
}

// ---- bulk purchase and milestone texts

BulkPlan PlanBulkPurchase(const idle::ProductContainer& line, BulkMode mode, double wallet) {
    // The plan keeps apart what is displayed and what can be bought: shown and cost describe the
    // offer, while levels is the count the wallet covers in full. The popup enables its buy button
    // on levels, so an offer that is too dear is still shown with its price.
    BulkPlan plan;
    const int level = line.Level();
    if (line.IsMaxed()) {
        plan.shown = 0;
        return plan;
    }
    // Up to the next milestone: its effects may reprice every level after it.
    const idle::MilestoneEntry* next = line.NextMilestone(level);
    // At level 7 with the next milestone at 10, the reach is 3, so even a purchase of ten is cut
    // to 3 levels. Without a milestone ahead, the maximum level is the end.
    const int reach = (next ? next->Level() : line.MaxLevel()) - level;
    const int wanted = mode == BulkMode::One ? 1 : mode == BulkMode::Ten ? 10 : reach;
    // At least one level is priced, even if the reach comes out as zero.
    const int limit = std::max(1, std::min(wanted, reach));
    double sum = 0;
    int count = 0;
    for (int k = 0; k < limit; ++k) {
        const double price = line.GetUpgradeCostAtLevel(level + k);
        // An infinite or undefined price would spoil the sum, so the plan ends before it.
        if (!std::isfinite(price)) break;
        // With 100 in the wallet and prices of 30, 40 and 50, the maximum mode stops at two levels
        // for 70, as the third would make 120. The fixed modes go on adding, whatever the wallet
        // holds.
        if (mode == BulkMode::Max && sum + price > wallet) break;
        sum += price;
        ++count;
    }
    // Nothing could be added, for instance because the wallet does not cover the first level in
    // maximum mode. The price of one level is then shown as the goal.
    if (count == 0) {
        plan.cost = line.GetUpgradeCost();
        plan.shown = 1;
        return plan;
    }
    plan.shown = count;
    plan.cost = sum;
    // A fixed bundle is all or nothing: ten levels that cost more than the wallet give 0 here, not
    // the part that could be paid.
    plan.levels = sum <= wallet ? count : 0;
    return plan;
}

namespace {

// An id without a label of its own is returned unchanged, so a new stat still shows some text.
std::string StatLabel(std::string_view id) {
    if (id == StatIds::ProductPrice) return "Price";
    if (id == StatIds::ProductionTime) return "Production";
    if (id == StatIds::UpgradeCost) return "Upgrade cost";
    if (id == StatIds::EmployeeCount) return "Staff";
    if (id == StatIds::CustomerInterval) return "Customer wait";
    if (id == StatIds::TipProbability) return "Tips";
    if (id == StatIds::TipRewardedMult) return "Tip bonus";
    if (id == StatIds::ActorSpeed) return "Speed";
    if (id == StatIds::GreetTime) return "Greeting";
    if (id == StatIds::MaxFloors) return "Floors";
    return std::string(id);
}

// Turns a modifier into a short text by its type. A type that is neither a multiplier nor a fixed
// amount gives the bare label.
std::string ModifierText(const Modifier& m) {
    const std::string label = StatLabel(m.statId);
    if (m.type == Modifier::Type::Multiplier) {
        // Factors of 1 and above are shown as such, so 2 reads "×2". Smaller ones are shown as a
        // reduction in percent: 0.85 gives (1 - 0.85) * 100, a minus of 15 %.
        if (m.amount >= 1) return label + " \u00d7" + engine::FormatOptionalDecimals(m.amount, 2);
        return label + " \u2212" + engine::FormatOptionalDecimals((1 - m.amount) * 100, 1) + " %";
    }
    if (m.type == Modifier::Type::Fixed) {
        // A probability is a fraction, so an added 0.05 is shown as 5 %. The sign is written
        // separately, which is why the amount is made absolute.
        if (m.statId == StatIds::TipProbability)
            return label + (m.amount >= 0 ? " +" : " \u2212") + engine::FormatOptionalDecimals(std::abs(m.amount) * 100, 1) + " %";
        return label + (m.amount >= 0 ? " +" : " \u2212") + engine::FormatOptionalDecimals(std::abs(m.amount), 2);
    }
    return label;
}

}  // namespace

std::vector<std::string> MilestoneTexts(const idle::MilestoneEntry& entry) {
    std::vector<std::string> texts;
    // An effect with several modifiers gives several texts, in the order of the entry; empty
    // effects are skipped.
    for (const auto& effect : entry.Effects())
        if (effect)
            for (const Modifier& m : effect->Modifiers()) texts.push_back(ModifierText(m));
    return texts;
}

// ---- popup

void ItemLevelPopup::Awake() { PauseUpdate(); }

idle::GridObjectSupply* ItemLevelPopup::Station() const { return _gridObject.Get(); }

idle::ProductContainer* ItemLevelPopup::Line() const {
    // The line lives as long as its station's play field.
    return _gridObject ? _pc : nullptr;
}

// Opens the popup for a station, or moves an open one to another station. An object that is not a
// supply station, or has no product line, leaves the popup as it was.
void ItemLevelPopup::ShowPopup(const idle::ProductDefinitionBase* /*definition*/, idle::GridObject* gridObject, bool left) {
    auto* station = dynamic_cast<idle::GridObjectSupply*>(gridObject);
    if (!station || !station->GetProductContainer()) return;
    _gridObject = station;
    isLeft = left;
    // A hide still waiting would switch the popup off after it reopened, and an earlier opening
    // would compete for the scale and the arrow.
    if (showPopupRoutine.IsRunning() || _hideStarted) {
        StopCoroutine(showPopupRoutine);
        StopCoroutine(hidePopupRoutine);
        showPopupRoutine = {};
        hidePopupRoutine = {};
    }
    // HideRoutine does not clear this flag itself, so without this line the next HidePopup would
    // return before starting its routine.
    _hideStarted = false;
    // Messages about the previous product must not run on over the new one.
    for (auto& f : floaters)
        if (f) f->Reset();
    _pc = station->GetProductContainer();
    // The popup listens to one line at a time. Opening the same line again keeps the existing
    // subscription, as a second one would refresh the popup twice for each level.
    if (_levelUpSource != _pc) {
        if (_levelUpSource) _levelUpSource->LevelUp.Remove(this, &ItemLevelPopup::OnLevelUp);
        _pc->LevelUp.Add(this, &ItemLevelPopup::OnLevelUp);
        _levelUpSource = _pc;
    }
    InitializeStars();
    RefreshUI();
    // Must come before the button refresh, which returns at once while the popup is not showing.
    isShowing = true;
    RefreshBuyButtonInteractibility();
    gameObject()->SetActive(true);
    // HidePopup turned the raycasts off, so a reopened popup would not take touches without this.
    if (canvasGroup) canvasGroup->SetBlocksRaycasts(true);
    // The manager panel slides out while the popup grows, so that its button can be pressed as
    // soon as the popup is there.
    idle::PlayField* field = station->ownerField.Get();
    // A station without a play field counts as having nothing to hire, and the panel stays closed.
    const bool noManager = field && !field->HasManager();
    engine::Log::Info("Open manager panel: {0}", noManager ? "True" : "False");
    ToggleHireManagerPanel(noManager);
    showPopupRoutine = StartCoroutine(ShowRoutine());
    if (!_subscribed) {
        CurrentGame::CurrencyChanged.Add(this, &ItemLevelPopup::OnCurrencyChanged);
        _subscribed = true;
    }
    // Forces Follow to place the popup again even though the camera may stand where it stood for
    // the last station.
    _followed = false;
    ResumeUpdate();
}

engine::Routine ItemLevelPopup::ShowRoutine() {
    // A local reference keeps this run tied to the station it was started for, across the waits
    // below.
    engine::Ref<idle::GridObjectSupply> station = _gridObject;
    supplyItemGridObject = station;
    // The popup is placed before it grows, so that it does not appear at the previous station
    // first.
    Follow();
    if (panelArrowTransform) panelArrowTransform->SetAnchoredPosition({panelArrowTransform->anchoredPosition().x, panelArrowOffY});
    transform()->SetLocalScale(glm::vec3(0.0f));
    engine::TweenScale(transform(), 1.0f, appearTime).SetEase(engine::Ease::OutBack);
    co_await engine::WaitForSeconds(appearTime);
    // The station may have been destroyed during the wait.
    if (!station) co_return;
    if (panelArrowTransform && rect) {
        // The arrow's place is worked out within the popup's rectangle, and only after the popup
        // has had time to reach full scale. Its x points at the station even where the popup
        // itself was clamped away from it.
        const glm::vec2 local = ObjectScreenPosition::GetObjectAnchoredPosition(uiCanvas.Get(), rect.Get(), engine::Camera::main(),
                                                                                station->UITarget()->position());
        panelArrowTransform->SetAnchoredPosition({local.x, panelArrowOffY});
        engine::TweenAnchorPosY(panelArrowTransform.Get(), panelArrowOnY, appearTime * 0.5);
    }
    co_await engine::WaitForSeconds(appearTime * 0.5);
}

void ItemLevelPopup::Follow() {
    idle::GridObjectSupply* station = _gridObject.Get();
    const engine::Camera* camera = engine::Camera::main();
    if (!station || !camera || !rect) return;
    const glm::vec3 cameraAt = camera->transform()->position();
    // An exact comparison is enough here: a camera at rest gives the same position, and any
    // movement causes a new placement. The very first pass after opening is let through by
    // _followed.
    if (_followed && cameraAt == _followedCamera) return;  // nothing moved on screen
    const glm::vec2 at = ObjectScreenPosition::GetObjectAnchoredPosition(uiCanvas.Get(), camera, station->UITarget()->position());
    // Kept on screen: below the wallet bar at the top and above the HUD's buttons.
    float y = at.y + yOffset;
    if (uiCanvas) {
        // The limits are measured from the canvas centre: a canvas 2000 units high runs from -1000
        // to 1000. The popup's own height is taken off the upper limit. On a canvas too low for
        // both margins, the upper limit is raised to the lower one, because std::clamp requires
        // them in order.
        const float half = uiCanvas->rectTransform()->size().y * 0.5f;
        y = std::clamp(y, -half + bottomMargin, std::max(-half + bottomMargin, half - topMargin - rect->size().y));
    }
    rect->SetAnchoredPosition({std::clamp(at.x, minAnchoredX, maxAnchoredX), y});
    _followedCamera = cameraAt;
    _followed = true;
}

void ItemLevelPopup::Update() {
    // HidePopup does not pause the updates itself; the first update after it does so, and
    // ShowPopup resumes them.
    if (!isShowing) {
        PauseUpdate();
        return;
    }
    if (!_gridObject) {  // its floor went away
        HidePopup();
        return;
    }
    Follow();
}

void ItemLevelPopup::InitializeStars() {
    idle::ProductContainer* line = Line();
    const int count = line ? line->MilestoneCount() : 0;
    // One star per milestone: the stars of the last product shown serve again when the count is
    // the same (every line shares the game's milestone list), and RefreshUI sets their overlays.
    std::erase_if(starImages, [](const engine::Ref<engine::GameObject>& star) { return !star; });
    // The count is compared after dead references have been dropped, so a star destroyed elsewhere
    // leads to a full rebuild.
    if (static_cast<int>(starImages.size()) == count) return;
    for (auto& star : starImages)
        if (star) engine::Destroy(star.Get());
    starImages.clear();
    if (!line || !starParent) return;
    const float spacing = 70;
    for (int i = 0; i < count; ++i) {
        engine::RectTransform* star = engine::CreateUIObject("Star", starParent->transform());
        // The row is centred on its parent: four stars at a spacing of 70 stand at -105, -35, 35
        // and 105.
        engine::Place(star, {0.5f, 0.5f}, {0.5f, 0.5f}, {56, 56}, {(i - (count - 1) * 0.5f) * spacing, 0});
        star->gameObject()->AddComponent<engine::Image>()->SetColor({0.35f, 0.35f, 0.4f, 1});
        // RefreshUI switches this overlay through child(0) of the star, so it has to stay the
        // first child.
        engine::RectTransform* reached = engine::CreateUIObject("Reached", star->transform());
        engine::Stretch(reached);
        reached->gameObject()->AddComponent<engine::Image>()->SetColor({1.0f, 0.8f, 0.15f, 1});
        starImages.emplace_back(star->gameObject());
    }
}

// Writes the whole content from the line's current state. A product at level 0 takes the short
// branch with the lower panel and returns early; all later steps can count on a level of at least
// 1.
void ItemLevelPopup::RefreshUI() {
    idle::ProductContainer* line = Line();
    if (!line) return;
    const int level = line->Level();
    const std::string name = line->productDefinition ? line->productDefinition->title : std::string();
    const double wallet = CurrentGame::money();
    // The same plan is computed again when the button is pressed, so the price shown and the
    // levels bought follow one set of rules.
    const BulkPlan plan = PlanBulkPurchase(*line, _bulk, wallet);
    const std::string price = MoneyText::HudShortMoney(plan.cost);
    if (productNameText) productNameText->SetText(name);
    if (bulkText) bulkText->SetText(_bulk == BulkMode::One ? "x1" : _bulk == BulkMode::Ten ? "x10" : "MAX");
    if (level <= 0) {
        // The height is compared first, as in the unlocked case below, to avoid a needless new
        // layout.
        if (rect && rect->size().y != lockedHeight) rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, lockedHeight);
        if (levelText) levelText->SetText("Unlock");
        if (unlockedGroup) unlockedGroup->SetActive(false);
        if (upgradePriceText) upgradePriceText->SetText(price);
        if (coinIcon) coinIcon->gameObject()->SetActive(true);
        for (auto& f : floaters)
            if (f) f->gameObject()->SetActive(false);
        return;
    }
    // The floaters come out only to announce a milestone (MilestoneReached).
    if (unlockedGroup) unlockedGroup->SetActive(true);
    // A new height relays every part of the popup: only when it changes.
    if (rect && rect->size().y != unlockedHeight) rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, unlockedHeight);
    if (levelText) levelText->SetText(engine::Log::Format("Level {0}", level));
    if (itemPriceText) itemPriceText->SetText("$" + MoneyText::HudShortMoney(line->GetProductPrice()));
    if (productionTimeText)
        // Two decimals at most: milestone factors leave binary remainders in the value.
        productionTimeText->SetText(engine::FormatOptionalDecimals(line->GetProductionTime(), 2) + "s");
    // The number of levels is added only for a bundle, so a plan of three levels ends in "(3)" and
    // a single level shows just its price.
    if (upgradePriceText) upgradePriceText->SetText(plan.shown > 1 ? price + " (" + std::to_string(plan.shown) + ")" : price);
    for (int i = 0; i < static_cast<int>(starImages.size()); ++i) {
        engine::GameObject* star = starImages[static_cast<std::size_t>(i)].Get();
        // Star i stands for milestone i; a star without a milestone keeps its overlay hidden.
        const idle::MilestoneEntry* m = line->GetMilestoneAtIndex(i);
        if (star && star->childCount() > 0) star->child(0)->SetActive(m && level >= m->Level());
    }
    const idle::MilestoneEntry* next = line->NextMilestone(level);
    // With no milestone ahead, "MAX" replaces the price written above, so this step has to come
    // after it.
    if (!next) {
        if (upgradePriceText) upgradePriceText->SetText("MAX");
        if (coinIcon) coinIcon->gameObject()->SetActive(false);
    } else if (coinIcon) {
        coinIcon->gameObject()->SetActive(true);
    }
    if (levelFill) {
        // The last milestone reached (at or below the level), 0 when none.
        int prev = 0;
        for (int i = 0; i < line->MilestoneCount(); ++i)
            if (const idle::MilestoneEntry* m = line->GetMilestoneAtIndex(i); m && m->Level() <= level) prev = m->Level();
        // The bar runs from the last milestone reached to the next one: at level 15 between
        // milestones 10 and 25 it is (15 - 10) / (25 - 10), a third full. Without a next milestone
        // both ends cannot differ upwards from the level, and the fallback applies.
        const int nextLevel = next ? next->Level() : level;
        // At the maximum level the bar is full.
        levelFill->SetFillAmount(nextLevel > prev ? static_cast<float>(level - prev) / static_cast<float>(nextLevel - prev) : 1.0f);
    }
}

// The part of the refresh that depends on money. It runs on each currency change while the popup
// shows, and leaves the stars, the bar and the size alone.
void ItemLevelPopup::RefreshBuyButtonInteractibility() {
    if (!isShowing) return;
    idle::ProductContainer* line = Line();
    if (!line) return;
    const double wallet = CurrentGame::money();
    const BulkPlan plan = PlanBulkPurchase(*line, _bulk, wallet);
    const bool canBuy = plan.levels > 0 && !line->IsMaxed();
    if (buyButton) buyButton->SetInteractable(canBuy);
    // Once the next purchase cannot be paid, a held button stops buying. This may be reached from
    // inside the hold routine itself, through its own purchase.
    if (!canBuy && _holding) {
        StopCoroutine(_tapHoldUpgradeRoutine);
        _tapHoldUpgradeRoutine = {};
        _holding = false;
    }
    if (hireManagerButton) {
        idle::PlayField* field = _gridObject ? _gridObject->ownerField.Get() : nullptr;
        const double managerPrice = field ? Lazy::progressionConfig().ManagerPrice(field->FloorIndex()) : 0;
        // Hiring needs a play field without a manager and a wallet that covers the price for that
        // floor.
        hireManagerButton->SetInteractable(field && !field->HasManager() && wallet >= managerPrice);
    }
    // The price of a bulk purchase follows the wallet.
    if (_bulk != BulkMode::One && upgradePriceText && line->Level() > 0 && !line->IsMaxed())
        upgradePriceText->SetText(MoneyText::HudShortMoney(plan.cost) + " (" + std::to_string(plan.shown) + ")");
}

void ItemLevelPopup::OnCurrencyChanged(double, double) {
    if (isShowing) RefreshBuyButtonInteractibility();
}

void ItemLevelPopup::OnLevelUp() {
    if (isShowing) RefreshUI();
}

// Buys level by level, so each one is paid at its own price and each milestone passed on the way
// is announced. The first refused purchase ends the run; levels already bought stay, and the
// display is refreshed either way.
void ItemLevelPopup::BuyLevels(int count) {
    idle::GridObjectSupply* station = _gridObject.Get();
    for (int i = 0; i < count; ++i) {
        // The line is fetched anew for each level, because Line returns null once the station is
        // gone.
        idle::ProductContainer* line = Line();
        if (!station || !line) return;
        if (!PlayerActions::BuyProductLevel(*line, station->index)) break;
        // The level is read after the purchase, so this finds a milestone at the level just
        // reached.
        if (const idle::MilestoneEntry* m = line->GetMilestoneAtLevel(line->Level())) MilestoneReached(*m);
    }
    RefreshUI();
    RefreshBuyButtonInteractibility();
}

void ItemLevelPopup::UpgradeButtonClicked() {
    idle::ProductContainer* line = Line();
    if (!line) return;
    const BulkPlan plan = PlanBulkPurchase(*line, _bulk, CurrentGame::money());
    // A plan that buys nothing still leads to one attempt, and BuyProductLevel decides whether it
    // succeeds.
    BuyLevels(std::max(1, plan.levels));
}

void ItemLevelPopup::BuyButtonClicked() {
    // The release that ends a hold is not one more purchase.
    if (_heldBought > 0) {
        _heldBought = 0;
        return;
    }
    UpgradeButtonClicked();
}

// Starts a new press with a cleared counter. The counter is cleared before the button check, so an
// old hold cannot swallow a later click.
void ItemLevelPopup::UpgradeButtonDown() {
    _heldBought = 0;
    if (!buyButton || !buyButton->IsInteractable()) return;
    StopCoroutine(_tapHoldUpgradeRoutine);
    _holding = true;
    _tapHoldUpgradeRoutine = StartCoroutine(HoldRoutine());
}

// Also called by HidePopup, so a button still held does not go on buying behind a closed popup.
void ItemLevelPopup::UpgradeButtonUp() {
    engine::Log::Info("UPGRADE UP");
    StopCoroutine(_tapHoldUpgradeRoutine);
    _tapHoldUpgradeRoutine = {};
    _holding = false;
}

// Waits one interval before the first purchase, so that a short tap buys through the click alone.
// The loop has no end of its own: releasing the button, hiding the popup or running out of money
// stops the routine from outside.
engine::Routine ItemLevelPopup::HoldRoutine() {
    co_await engine::WaitForSeconds(_purchaseInterval);
    while (true) {
        // Counted before the purchase, because that purchase may stop this routine;
        // BuyButtonClicked must already see that the hold has bought.
        ++_heldBought;
        UpgradeButtonClicked();
        co_await engine::WaitForSeconds(_purchaseInterval);
    }
}

void ItemLevelPopup::BulkButtonClicked() {
    engine::Haptics::Light();
    // The modes go round from one to ten to maximum and back to one.
    _bulk = _bulk == BulkMode::One ? BulkMode::Ten : _bulk == BulkMode::Ten ? BulkMode::Max : BulkMode::One;
    RefreshUI();
    RefreshBuyButtonInteractibility();
}

void ItemLevelPopup::HireManagerButtonClicked() {
    idle::PlayField* field = _gridObject ? _gridObject->ownerField.Get() : nullptr;
    // The panel closes only after a successful hire; a refused one leaves it open.
    if (!field || !PlayerActions::HireManager(*field)) return;
    ToggleHireManagerPanel(false);
    RefreshBuyButtonInteractibility();
}

// Slides the manager panel by its own height: a panel 200 units high is open at y = -200 and
// closed at 0. The slide under way is dropped first, so that an opening and a closing do not pull
// against each other.
void ItemLevelPopup::ToggleHireManagerPanel(bool on) {
    engine::RectTransform* bg = hireManagerBG.Get();
    if (!bg) return;
    _managerPanelOpen = on;
    engine::KillTweens(bg->transform());
    if (on) {
        idle::PlayField* field = _gridObject ? _gridObject->ownerField.Get() : nullptr;
        if (hireManagerPriceText && field)
            hireManagerPriceText->SetText("$" + StringExtensions::ShortMoney(Lazy::progressionConfig().ManagerPrice(field->FloorIndex())));
        // Active before the slide, as the end of the last closing switched the panel off.
        bg->gameObject()->SetActive(true);
        engine::TweenAnchorPosY(bg, -bg->size().y, appearTime);
    } else {
        engine::Ref<engine::RectTransform> ref(bg);
        engine::TweenAnchorPosY(bg, 0.0f, appearTime).OnComplete([ref] {
            if (ref) ref->gameObject()->SetActive(false);
        });
    }
}

// The steps above the _hideStarted check can be repeated without harm and take effect on each
// call; the closing animation starts once. The subscription to the line's level-ups is kept, and
// OnLevelUp ignores it while isShowing is false.
void ItemLevelPopup::HidePopup() {
    if (_subscribed) {
        CurrentGame::CurrencyChanged.Remove(this, &ItemLevelPopup::OnCurrencyChanged);
        _subscribed = false;
    }
    isShowing = false;
    UpgradeButtonUp();
    if (canvasGroup) canvasGroup->SetBlocksRaycasts(false);
    if (_hideStarted) return;
    _hideStarted = true;
    ToggleHireManagerPanel(false);
    StopCoroutine(showPopupRoutine);
    hidePopupRoutine = StartCoroutine(HideRoutine());
}

engine::Routine ItemLevelPopup::HideRoutine() {
    engine::TweenScale(transform(), 0.0f, appearTime).SetEase(engine::Ease::InBack);
    co_await engine::WaitForSeconds(appearTime);
    // Shrunk to nothing: out of the way of the interface's walks until it shows again.
    gameObject()->SetActive(false);
}

void ItemLevelPopup::MilestoneReached(const idle::MilestoneEntry& entry) {
    const std::vector<std::string> texts = MilestoneTexts(entry);
    // Each text gets a floater of its own, and texts beyond the number of floaters are dropped.
    // The delays of 0, 0.2 and 0.4 s let them come out one after another.
    for (std::size_t i = 0; i < texts.size() && i < floaters.size(); ++i)
        if (ItemFloater* f = floaters[i].Get()) {
            // A floater switches itself off at the end of its run, so it has to be made active
            // again first.
            f->gameObject()->SetActive(true);
            f->ShowBonusFloater(texts[i], 0.2f * static_cast<float>(i), isLeft);
        }
}

void ItemLevelPopup::OnDestroy() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &ItemLevelPopup::OnCurrencyChanged);
    // The line is gone when its floor went first; the floor's play field owns it.
    if (_levelUpSource && _gridObject) _levelUpSource->LevelUp.Remove(this, &ItemLevelPopup::OnLevelUp);
}

}  // namespace screens
