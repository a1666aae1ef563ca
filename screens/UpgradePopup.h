#pragma once
// The upgrades popup: one row per open upgrade of every floor, lowest floor first, each with its
// price and buy button (and a rewarded button when remote configuration offers one). It drives the
// marker on the HUD's upgrades button: shown while an upgrade of the highest floor is affordable.
// Rows exist only while the popup is shown; buying one rebuilds the list without it.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "game/ScreenHooks.h"
#include "screens/Popup.h"

class ProceduralUpgrade;
class ShopUpgrade;

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine
namespace idle {
class PlayField;
}

namespace screens {

class UpgradeIndicator;
class UpgradePopup;

class UpgradeItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> descriptionText, upgradeText, upgradePrice, rewardPrice;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Button> upgradeButton, rewardedUpgradeButton;
    std::string id;

    static bool isRewardedUpgradesAvailable();
    static float rewardedPriceDivider();

    virtual void Init(const ShopUpgrade& config, const std::string& icon);
    virtual void Init(std::shared_ptr<ProceduralUpgrade> config, const std::string& icon, idle::PlayField* field);
    virtual void ButtonClicked();
    void RewardedButtonClicked();
    virtual void CheckUpgradeButtonInteractibility();
    void CurrencyChanged(double previous, double current);
    void DestroyItem();
    // Out of the list but kept for the next one: hidden and no longer listening to the wallet.
    void Retire();

    const ProceduralUpgrade* Upgrade() const { return _upgradeConfig.get(); }

    void OnDestroy() override;

private:
    std::shared_ptr<ProceduralUpgrade> _upgradeConfig;
    engine::Ref<idle::PlayField> _field;
    bool _subscribed = false;
};

class UpgradePopup : public engine::Behaviour, public IUpgradesPopup, public IPopup {
public:
    engine::Ref<engine::RectTransform> insideRect;
    float appearTime = 0.3f;
    engine::PrefabPtr upgradeItem;
    engine::Ref<engine::Transform> contentTransform;
    std::vector<engine::Ref<UpgradeItem>> upgradeItems;
    std::vector<std::shared_ptr<ProceduralUpgrade>> availableUpgrades;
    engine::Ref<engine::Button> closeButton;
    // Called after every check of the highest floor's upgrades (the HUD's marker listens).
    engine::Event<> UpgradesChecked;

    void Init(Tower& tower) override;
    void ShowPopup() override;
    void HidePopup() override;
    virtual void PopulateItems();
    void ClearItems();
    virtual std::string GetIconForItem(const ShopUpgrade& item) const;
    void CheckUpgrades();
    void OnCurrencyChanged(double previous, double current);

    bool IsOpen() const { return _open; }
    // An upgrade of the highest floor is within the wallet.
    bool AnyAffordable() const { return _affordable; }

    void OnDestroy() override;

protected:
    Tower* CurrentTower() const;

private:
    void RefreshAvailable();
    engine::Routine ShowRoutine();
    engine::Routine HideRoutine();

    UpgradeItem* TakeRow();

    engine::Ref<Tower> _tower;
    std::vector<engine::Ref<UpgradeItem>> _spareRows;  // in the order they were made
    engine::RoutineHandle showPopupRoutine, hidePopupRoutine;
    bool _hideStarted = false;
    bool _subscribed = false;
    bool _open = false;
    bool _affordable = false;
};

}  // namespace screens
