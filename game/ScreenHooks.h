#pragma once
// The narrow doors through which the running game reaches screens that draw it: the HUD's
// upgrades popup, the camera rig, the floor purchase panels and the floating "+$" text. The
// screens implement them and plug themselves into the game manager's ScreenHooks; a headless
// game leaves them empty and runs exactly the same simulation.
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class FloorConfig;
class Floor;
class Tower;

namespace engine {
class Transform;
}
namespace idle {
class IUpgradeIndicatorSource;  // idle/ScreenHooks.h: the markers above supply stations
class GridObjectSupply;
}  // namespace idle

// The camera drag of the tower view (the player's input handler).
class ITowerCamera {
public:
    virtual ~ITowerCamera() = default;
    virtual void SetCameraHeight(float height) = 0;
    virtual void SetUpperLimitFromTop(float towerTop) = 0;
    // The highest height the view may be scrolled to: where it shows the tower's top.
    virtual float UpperLimit() const = 0;
};

// The HUD's upgrades popup, initialised once the tower is built.
class IUpgradesPopup {
public:
    virtual ~IUpgradesPopup() = default;
    virtual void Init(Tower& tower) = 0;
};

// The boosters popup, which the HUD's boosters button opens.
class IBoostersPopup {
public:
    virtual ~IBoostersPopup() = default;
    virtual void ShowPopup() = 0;
};

// A floor's purchase panel: shows the offers and the price of the next floor.
class IFloorPurchasePanel {
public:
    virtual ~IFloorPurchasePanel() = default;
    virtual void SetOffers(Floor& floor, const std::vector<std::shared_ptr<const FloorConfig>>& offers, double price) = 0;
};

// The rising "+$" text and the effect where money was earned.
class IMoneyFeedback {
public:
    virtual ~IMoneyFeedback() = default;
    virtual void ShowEarned(double amount, float worldX, float worldY, float worldZ) = 0;
};

// What the player's taps show: the ring where the screen was touched, the product level popup of
// a tapped supply station, and the construction slot's panel back at its "Buy Floor" view.
class IPlayerScreens {
public:
    virtual ~IPlayerScreens() = default;
    virtual void PlayClickWave(glm::vec2 screenPosition) = 0;
    virtual void OpenProductPopup(idle::GridObjectSupply& station) = 0;
    virtual void ResetPurchasePanel() = 0;
};

// Every hook may be null. The objects behind them outlive the game scene's behaviours that call
// them (they are scene singletons of the same scene or the front end itself).
struct ScreenHooks {
    ITowerCamera* camera = nullptr;
    IUpgradesPopup* upgradesPopup = nullptr;
    IBoostersPopup* boostersPopup = nullptr;
    IFloorPurchasePanel* purchasePanel = nullptr;
    IMoneyFeedback* moneyFeedback = nullptr;
    idle::IUpgradeIndicatorSource* upgradeIndicators = nullptr;
    IPlayerScreens* playerScreens = nullptr;
};
