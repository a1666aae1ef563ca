/*
 * Lists the tower's open upgrades as rows that sell them, and tracks whether one can be afforded.
 * PopulateItems walks the floors, hands each upgrade to a row through Init, and ends in
 * CheckUpgrades, which prices availableUpgrades against the wallet and raises UpgradesChecked.
 * Rows and popup both listen to CurrencyChanged, each guarded by its own _subscribed flag. A
 * purchase leads back into PopulateItems on the parent popup. Rows are retired into _spareRows
 * rather than destroyed, and TakeRow draws on those before it instantiates a new one.
 */
#include "screens/UpgradePopup.h"

#include "game/BoosterService.h"

#include "economy/ShopUpgrade.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/PlayerActions.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "sdk/KavoCore.h"
#include "screens/MoneyText.h"

namespace screens {
namespace {

// Without a game manager the level reads as 0, which also keeps the rewarded button hidden in
// Init.
int PlayerLevel() {
    GameManager* gm = Lazy::gameManager;
    return gm ? gm->currentGameData.levelNo : 0;
}

}  // namespace

// ---- rows

bool UpgradeItem::isRewardedUpgradesAvailable() {
    return kavo::KavoCore::RemoteConfigManager().GetBool("IsRewardedUpgradesAvailable", false);
}

float UpgradeItem::rewardedPriceDivider() {
    // The purchase's own divider: a remote value that is not a number above 0 counts as 2.
    return BoosterService::RewardedPriceDivider();
}

void UpgradeItem::Init(const ShopUpgrade& /*config*/, const std::string& /*icon*/) {
    engine::Log::Error("This shouldn't be called. Call the overload below this one!");
}

// Runs again on the same row whenever the list is rebuilt, so whatever the previous upgrade left
// on the row has to be overwritten here.
void UpgradeItem::Init(std::shared_ptr<ProceduralUpgrade> config, const std::string& icon, idle::PlayField* field) {
    _upgradeConfig = std::move(config);
    _field = field;
    const ProceduralUpgrade& up = *_upgradeConfig;
    if (descriptionText) descriptionText->SetText(up.Description());
    if (upgradeText) upgradeText->SetText(up.Title());
    if (upgradePrice) upgradePrice->SetText(MoneyText::HudShortMoney(up.Price()));
    const bool rewarded = isRewardedUpgradesAvailable() && PlayerLevel() > 0;
    if (rewardedUpgradeButton) rewardedUpgradeButton->gameObject()->SetActive(rewarded);
    if (rewardPrice) rewardPrice->SetText(MoneyText::HudShortMoney(up.Price() / rewardedPriceDivider()));
    // An icon set on the upgrade itself wins over the one the popup worked out from the icon name.
    if (iconImage) iconImage->SetSprite(!up.IconOverride.empty() ? up.IconOverride : icon);
    id = up.Id();
    CheckUpgradeButtonInteractibility();
    // A reused row is still subscribed; adding the handler again would register it twice. Retire
    // clears the flag, so a row taken from the spares subscribes anew.
    if (!_subscribed) {
        CurrentGame::CurrencyChanged.Add(this, &UpgradeItem::CurrencyChanged);
        _subscribed = true;
    }
}

void UpgradeItem::CheckUpgradeButtonInteractibility() {
    // A retired row has no upgrade, yet a late reply from the rewarded video can still ask it to
    // check.
    if (!_upgradeConfig) return;
    const double price = _upgradeConfig->Price();
    const double wallet = CurrentGame::money();
    if (upgradeButton) upgradeButton->SetInteractable(price <= wallet);
    // With a price of 100 and a divider of 2, the rewarded button is enabled from 50 in the
    // wallet, the plain one from 100. A wallet exactly equal to the price is enough for either.
    const float rewardedPrice = static_cast<float>(price) / rewardedPriceDivider();
    if (rewardedUpgradeButton) rewardedUpgradeButton->SetInteractable(static_cast<float>(wallet) >= rewardedPrice);
}

void UpgradeItem::CurrencyChanged(double, double) { CheckUpgradeButtonInteractibility(); }

void UpgradeItem::ButtonClicked() {
    engine::Haptics::Light();
    idle::PlayField* field = _field.Get();
    if (!_upgradeConfig || !field) return;
    const std::shared_ptr<ProceduralUpgrade> bought = _upgradeConfig;  // the row may go with the rebuild
    const int floor = field->FloorIndex();
    if (!PlayerActions::BuyUpgrade(*field, *bought)) return;
    // The rebuild may give this very row another upgrade or retire it, so the event below reads
    // the local copies and not the members.
    if (UpgradePopup* popup = gameObject()->GetComponentInParent<UpgradePopup>()) popup->PopulateItems();
    kavo::KavoCore::AnalyticsManager().LogEvent(
        {"UpgradePurchased", 0.0f,
         kavo::KavoParameters{
             {"playerLevel", std::to_string(PlayerLevel())}, {"upgradeId", bought->Id()}, {"floor", std::to_string(floor)}}});
}

void UpgradeItem::RewardedButtonClicked() {
    engine::Haptics::Light();
    // After the rewarded video the upgrade is bought for its price divided by the divider.
    GameManager* gm = Lazy::gameManager;
    BoosterService* service = gm ? gm->boosters.Get() : nullptr;
    idle::PlayField* field = _field.Get();
    if (!service || !_upgradeConfig || !field) return;
    // The answer arrives through a callback, by which time the row may have been destroyed; the
    // Ref tells.
    engine::Ref<UpgradeItem> self(this);
    service->WatchForUpgrade(*field, *_upgradeConfig, [self](bool bought) {
        UpgradeItem* row = self.Get();
        if (!row) return;
        if (!bought) {
            row->CheckUpgradeButtonInteractibility();
            return;
        }
        if (UpgradePopup* popup = row->gameObject()->GetComponentInParent<UpgradePopup>()) popup->PopulateItems();
    });
}

// Clearing the flag here keeps OnDestroy from removing the handler a second time.
void UpgradeItem::DestroyItem() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &UpgradeItem::CurrencyChanged);
    _subscribed = false;
    engine::Destroy(gameObject());
}

void UpgradeItem::Retire() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &UpgradeItem::CurrencyChanged);
    _subscribed = false;
    // Dropping the shared pointer keeps a spare row from holding its old upgrade alive; Init sets
    // both members again when the row is reused.
    _upgradeConfig.reset();
    _field = nullptr;
    gameObject()->SetActive(false);
}

void UpgradeItem::OnDestroy() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &UpgradeItem::CurrencyChanged);
    _subscribed = false;
}

// ---- popup

Tower* UpgradePopup::CurrentTower() const {
    // The tower given to Init comes first; the game manager's current one is used only when that
    // Ref is empty.
    if (_tower) return _tower.Get();
    GameManager* gm = Lazy::gameManager;
    return gm ? gm->currentTower.Get() : nullptr;
}

void UpgradePopup::Init(Tower& tower) {
    _tower = &tower;
    // Rows are made when the popup shows; until then only the highest floor's list is watched.
    RefreshAvailable();
    // Init may be called again for another tower: the tower is replaced, but the handler is added
    // only once.
    if (!_subscribed) {
        CurrentGame::CurrencyChanged.Add(this, &UpgradePopup::OnCurrencyChanged);
        _subscribed = true;
    }
    CheckUpgrades();
}

void UpgradePopup::RefreshAvailable() {
    availableUpgrades.clear();
    Tower* tower = CurrentTower();
    // With no floors the top index below would be -1. The list then stays empty and nothing counts
    // as affordable.
    if (!tower || tower->FloorCount() == 0) return;
    Floor* top = tower->GetFloor(tower->FloorCount() - 1);
    if (idle::PlayField* field = top ? top->Playfield() : nullptr) availableUpgrades = field->AvailableUpgrades();
}

std::string UpgradePopup::GetIconForItem(const ShopUpgrade& item) const { return "UpgradeIcons/" + item.IconName(); }

void UpgradePopup::PopulateItems() {
    // The list is built again from the floors' open upgrades. Rows already made are given their
    // new upgrade in order instead of being made again; those left over go.
    std::vector<engine::Ref<UpgradeItem>> rows;
    // Dead rows must go before the list is indexed: a null row taken below would be skipped and
    // its upgrade would get no row.
    std::erase_if(upgradeItems, [](const engine::Ref<UpgradeItem>& row) { return !row; });
    std::size_t reused = 0;
    availableUpgrades.clear();
    Tower* tower = CurrentTower();
    for (int f = 0; tower && f < tower->FloorCount(); ++f) {
        Floor* floor = tower->GetFloor(f);
        idle::PlayField* field = floor ? floor->Playfield() : nullptr;
        if (!field) continue;
        // Overwritten for each floor, so after the loop it holds the list of the last floor that
        // has a play field. CheckUpgrades prices that list while the popup is open.
        availableUpgrades = field->AvailableUpgrades();
        for (const auto& upgrade : availableUpgrades) {
            engine::Log::Info("[DEBUG] Item: {0}, {1}, {2}", upgrade->Id(), upgrade->Title(), upgrade->IconName());
            // With 5 rows and 3 upgrades, rows 0 to 2 are filled again and rows 3 and 4 are
            // retired below. With 5 rows and 7 upgrades, the last two come from TakeRow.
            UpgradeItem* row = reused < upgradeItems.size() ? upgradeItems[reused++].Get() : TakeRow();
            if (!row) continue;
            const std::string icon = GetIconForItem(*upgrade);
            engine::Log::Info("[DEBUG] Icon null: {0}", icon.empty() ? "True" : "False");
            row->Init(upgrade, icon, field);
            rows.emplace_back(row);
        }
    }
    // Left over: kept (in order) for a longer list later.
    std::vector<engine::Ref<UpgradeItem>> spare;
    for (std::size_t i = reused; i < upgradeItems.size(); ++i)
        if (UpgradeItem* row = upgradeItems[i].Get()) {
            row->Retire();
            spare.emplace_back(row);
        }
    // Put in front because these rows were made before the ones already spare. TakeRow takes from
    // the front, and nothing here reorders the objects under contentTransform, so creation order
    // has to be kept for rows to appear in list order.
    _spareRows.insert(_spareRows.begin(), spare.begin(), spare.end());
    upgradeItems = std::move(rows);
    CheckUpgrades();
}

// Spares whose object has been destroyed are dropped on the way. The result is null when the
// prefab gives no object or has no UpgradeItem, and the caller then skips that upgrade.
UpgradeItem* UpgradePopup::TakeRow() {
    while (!_spareRows.empty()) {
        UpgradeItem* row = _spareRows.front().Get();
        _spareRows.erase(_spareRows.begin());
        if (row) {
            row->gameObject()->SetActive(true);
            return row;
        }
    }
    engine::GameObject* go = engine::Instantiate(upgradeItem, contentTransform.Get());
    return go ? go->GetComponent<UpgradeItem>() : nullptr;
}

void UpgradePopup::ClearItems() {
    // The rows leave the list; their objects wait, hidden, for the next time the popup shows.
    std::vector<engine::Ref<UpgradeItem>> spare;
    for (const auto& ref : upgradeItems)
        if (UpgradeItem* row = ref.Get()) {
            row->Retire();
            spare.emplace_back(row);
        }
    _spareRows.insert(_spareRows.begin(), spare.begin(), spare.end());
    upgradeItems.clear();
}

void UpgradePopup::CheckUpgrades() {
    // While open, the list is the one PopulateItems built. While closed nothing else keeps it
    // current, so it is read from the highest floor on every check.
    if (!_open) RefreshAvailable();
    const double wallet = CurrentGame::money();
    bool affordable = false;
    for (const auto& upgrade : availableUpgrades)
        if (upgrade && upgrade->Price() <= wallet) affordable = true;
    // Stored before the event is raised, so a listener that calls AnyAffordable gets the new
    // answer. The event is raised even when the answer is unchanged.
    _affordable = affordable;
    UpgradesChecked.Invoke();
}

void UpgradePopup::OnCurrencyChanged(double, double) { CheckUpgrades(); }

void UpgradePopup::ShowPopup() {
    // Showing again while open or closing restarts the popup. A hide left running would deactivate
    // it once its wait is over.
    if (showPopupRoutine.IsRunning() || _open || _hideStarted) {
        StopCoroutine(showPopupRoutine);
        StopCoroutine(hidePopupRoutine);
        showPopupRoutine = {};
        hidePopupRoutine = {};
    }
    _hideStarted = false;
    gameObject()->SetActive(true);
    // Set before PopulateItems, whose final CheckUpgrades would otherwise read the highest floor's
    // list a second time.
    _open = true;
    PopulateItems();
    showPopupRoutine = StartCoroutine(ShowRoutine());
}

engine::Routine UpgradePopup::ShowRoutine() {
    if (insideRect) {
        // A shrink left over from an interrupted hide would fight the new tween for the same
        // scale.
        engine::KillTweens(insideRect->transform());
        insideRect->transform()->SetLocalScale(glm::vec3(0.8f));
        engine::TweenScale(insideRect->transform(), 1.0f, appearTime).SetEase(engine::Ease::OutBack);
    }
    co_await engine::WaitForSeconds(appearTime);
}

void UpgradePopup::HidePopup() {
    // A second call while closing is ignored, so the shrink is not started over.
    if (_hideStarted || !_open) return;
    _hideStarted = true;
    hidePopupRoutine = StartCoroutine(HideRoutine());
}

engine::Routine UpgradePopup::HideRoutine() {
    // The rows go as closing begins, not when it ends. With _open already false, a wallet change
    // during the shrink is checked against a freshly read list.
    ClearItems();
    _open = false;
    if (insideRect) engine::TweenScale(insideRect->transform(), 0.0f, appearTime).SetEase(engine::Ease::InBack);
    // The wait lasts as long as the shrink, so the object is deactivated only after the animation
    // has had its time.
    co_await engine::WaitForSeconds(appearTime);
    _hideStarted = false;
    gameObject()->SetActive(false);
}

void UpgradePopup::OnDestroy() {
    if (_subscribed) CurrentGame::CurrencyChanged.Remove(this, &UpgradePopup::OnCurrencyChanged);
    _subscribed = false;
}

}  // namespace screens
