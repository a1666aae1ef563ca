#pragma once
// The boosters popup: one row per offer of the booster service, in its order. A row shows the
// offer's title, description, icon and price ("FREE" with the rewarded icon for a rewarded offer);
// pressing it pays (or watches the video) and starts the booster, after which the row counts the
// booster down in its price text and fill bar. A row whose offer is refused now (running and not
// stackable, cooling down, not enough money, no station, no video) has its button off and says
// why in its warning text. While the popup is shown the rows are looked at again once a second of
// real time, and whenever the service announces a change; when a countdown ends the list is
// rebuilt.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "records/BoosterData.h"
#include "game/ScreenHooks.h"
#include "screens/Popup.h"

class BoosterService;
class BoosterUpgrade;

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class BoosterPopup;

class BoosterItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> descriptionText, upgradeText, upgradePrice;
    engine::Ref<engine::Text> _warningText;  // why the button is off; empty while it is on
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Image> _priceIcon;
    engine::Ref<engine::Image> _fillImage;  // optional countdown bar
    engine::Ref<engine::Button> upgradeButton;
    std::string _rewardedSprite = "UpgradeIcons/rewarded";
    std::string _moneySprite = "UpgradeIcons/money";
    std::string id;

    // Shows `offer` of `service`; a running booster of it starts its countdown at once.
    void Init(const BoosterUpgrade& offer, BoosterService& service, BoosterPopup* popup);
    void ButtonClicked();
    // Takes the running booster of this offer from the service and counts it down.
    void ActivateBooster();
    // The button and the warning text for what the service says of the offer now.
    void CheckUpgradeButtonInteractibility();
    bool CountingDown() const { return _timerRoutine.IsRunning(); }

    void OnDestroy() override;

private:
    engine::Routine Countdown();
    const BoosterUpgrade* Offer() const;

    engine::Ref<BoosterService> _service;
    engine::Ref<BoosterPopup> _popup;
    BoosterData _activeData;
    engine::RoutineHandle _timerRoutine;
    engine::EventToken _clickToken;
};

class BoosterPopup : public engine::Behaviour, public IBoostersPopup, public screens::IPopup {
public:
    engine::Ref<engine::GameObject> _panelObject;  // shown and hidden; the popup's own object stays active
    engine::Ref<engine::RectTransform> insideRect;
    engine::Ref<engine::Transform> contentTransform;
    engine::Ref<engine::Button> _closeButton;
    engine::PrefabPtr upgradeItem;  // a BoosterItem row
    float appearTime = 0.3f;

    // The service of the running game (the game manager's), looked up when the popup shows.
    void ShowPopup() override;
    void HidePopup() override;
    bool IsShown() const;
    void PopulateItems();
    void ClearItems();
    const std::vector<engine::Ref<BoosterItem>>& Items() const { return _items; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Recheck();
    void Unsubscribe();
    void OnServiceChanged();

    std::vector<engine::Ref<BoosterItem>> _items;
    engine::Ref<BoosterService> _service;
    engine::EventToken _changedToken;
    engine::EventToken _closeToken;
    engine::RoutineHandle _recheck;
    bool _rebuildPending = false;
    friend class BoosterItem;
};
