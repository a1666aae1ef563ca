#pragma once
// The product level popup: opens over a tapped supply station and shows its product line (name,
// level, sale price, production time, milestone stars and the progress to the next milestone),
// a buy button that raises the level (held, it buys one level every 0.25 s), a x1 / x10 / MAX
// toggle for buying several levels at once, and, while the floor has no manager, a panel that
// hires one. It follows its station on screen while open.
#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "screens/Popup.h"

namespace engine {
class Button;
class Canvas;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine
namespace idle {
class GridObject;
class GridObjectSupply;
class MilestoneEntry;
class ProductContainer;
class ProductDefinitionBase;
}  // namespace idle

namespace screens {

// A side label that slides out to announce a milestone's bonus.
class ItemFloater final : public engine::Behaviour {
public:
    engine::Ref<engine::Text> bonusText;
    float openAnchoredX = 260;
    engine::Ref<engine::RectTransform> rect;

    void ShowBonusFloater(std::string text, float delay, bool isLeft);
    void Reset();

private:
    engine::Routine FloaterRoutine(std::string text, float delay, bool isLeft);
    engine::RoutineHandle floaterRoutine;
};

// How many levels one press of the buy button buys.
enum class BulkMode { One = 0, Ten = 1, Max = 2 };

// Levels and their summed price for a bulk purchase: levels are priced one by one by the line's
// cost formula with the effects in force now, and never past the next milestone (whose effects
// may change the price of the levels after it), so the sum is what buying them spends.
struct BulkPlan {
    int levels = 0;   // how many levels a press buys now (0: none affordable or at the maximum)
    double cost = 0;  // their summed price; for none affordable, the price of the next level
    int shown = 1;    // how many levels the price on the button stands for
};
BulkPlan PlanBulkPurchase(const idle::ProductContainer& line, BulkMode mode, double wallet);

// The texts of a milestone's real effects: "Price x2", "Production -25 %", "Staff +1", ...
std::vector<std::string> MilestoneTexts(const idle::MilestoneEntry& entry);

class ItemLevelPopup final : public engine::Behaviour {
public:
    float appearTime = 0.15f;
    float minAnchoredX = -220;
    float maxAnchoredX = 220;
    float yOffset = 20;
    // Room kept free at the top (banner band and wallet) and at the bottom (the manager panel
    // and the HUD's buttons), in canvas units.
    float topMargin = 360;
    float bottomMargin = 600;
    float panelArrowOffY = -194;
    float panelArrowOnY = -334;
    float unlockedHeight = 622;
    float lockedHeight = 350;
    float _purchaseInterval = 0.25f;

    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::RectTransform> panelArrowTransform;
    engine::Ref<engine::Text> levelText, productionTimeText, upgradePriceText, productNameText, itemPriceText;
    engine::Ref<engine::Image> levelFill;
    engine::Ref<engine::Image> coinIcon;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Button> bulkButton;
    engine::Ref<engine::Text> bulkText;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::RectTransform> starParent;
    engine::Ref<engine::GameObject> unlockedGroup;
    std::vector<engine::Ref<ItemFloater>> floaters;
    engine::Ref<engine::RectTransform> hireManagerBG;
    engine::Ref<engine::Button> hireManagerButton;
    engine::Ref<engine::Text> hireManagerPriceText;
    engine::Ref<engine::Canvas> uiCanvas;
    // Lets taps through while the popup shrinks away.
    engine::Ref<engine::CanvasGroup> canvasGroup;

    bool IsShowing() const { return isShowing; }
    idle::GridObjectSupply* Station() const;
    idle::ProductContainer* Line() const;
    BulkMode Bulk() const { return _bulk; }
    const std::vector<engine::Ref<engine::GameObject>>& Stars() const { return starImages; }
    bool ManagerPanelOpen() const { return _managerPanelOpen; }

    void ShowPopup(const idle::ProductDefinitionBase* definition, idle::GridObject* gridObject, bool isLeft);
    void HidePopup();
    void UpgradeButtonClicked();
    // The buy button's click: one purchase, unless it is the release of a hold that bought.
    void BuyButtonClicked();
    void UpgradeButtonDown();
    void UpgradeButtonUp();
    void HireManagerButtonClicked();
    // x1, then x10, then MAX, then x1 again.
    void BulkButtonClicked();
    void ToggleHireManagerPanel(bool on);
    void RefreshUI();
    void RefreshBuyButtonInteractibility();
    void InitializeStars();
    void MilestoneReached(const idle::MilestoneEntry& entry);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnCurrencyChanged(double previous, double current);
    void OnLevelUp();
    void Follow();
    void BuyLevels(int count);
    engine::Routine ShowRoutine();
    engine::Routine HideRoutine();
    engine::Routine HoldRoutine();

    bool isShowing = false;
    bool isLeft = false;
    bool _subscribed = false;
    bool _managerPanelOpen = false;
    BulkMode _bulk = BulkMode::One;
    engine::Ref<idle::GridObjectSupply> _gridObject;
    engine::Ref<idle::GridObjectSupply> supplyItemGridObject;
    idle::ProductContainer* _pc = nullptr;             // the station's line; read through Line()
    idle::ProductContainer* _levelUpSource = nullptr;  // the line whose LevelUp this listens to
    std::vector<engine::Ref<engine::GameObject>> starImages;
    engine::RoutineHandle showPopupRoutine, hidePopupRoutine, _tapHoldUpgradeRoutine;
    bool _holding = false;
    int _heldBought = 0;
    bool _hideStarted = false;
    glm::vec3 _followedCamera{0.0f};
    bool _followed = false;
};

}  // namespace screens
