#pragma once
// The screens of the tower's floors: the construction slot's purchase canvas ("Buy Floor", then
// two shop cards), each built floor's label (number, shop, total product level), and the
// construction popup that raises the player level, opened by the HUD's map button.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "idle/ScreenHooks.h"
#include "screens/Popup.h"

class Floor;
class FloorConfig;
class FloorData;
using FloorConfigPtr = std::shared_ptr<const FloorConfig>;

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine
namespace idle {
class PlayField;
class ProductContainer;
}  // namespace idle

namespace screens {

class FloorSelectionCard final : public engine::Behaviour {
public:
    engine::Ref<engine::Image> _shopIcon;
    engine::Ref<engine::Text> _title;
    engine::Ref<engine::Button> _buildButton;

    engine::Button* BuildButton() const { return _buildButton.Get(); }
    // Icon and name of the shop: the title in capitals, one word a line.
    void SetFloor(const FloorConfig& floor);
};

class FloorPurchaseCanvas final : public engine::Behaviour {
public:
    static constexpr float kToggleSeconds = 0.2f;

    engine::Ref<Floor> _parentFloor;
    engine::Ref<engine::Button> _initialPurchaseButton;
    engine::Ref<engine::Text> _purchaseButtonText;
    engine::Ref<engine::RectTransform> _selectionParent;
    engine::Ref<engine::Text> _bottomPriceText;
    std::vector<engine::Ref<FloorSelectionCard>> _floorCards;

    double CurrentValue() const { return _currentValue; }
    const std::vector<FloorConfigPtr>& CurrentOffers() const { return _currentOffers; }
    bool Maxed() const { return _maxed; }
    bool CardsShown() const;

    void UpdateCanvas(const std::vector<FloorConfigPtr>& offers, double value);
    void SetPrice(double value);
    void ResetCanvas();
    void OnInitialPurchaseClicked();
    void ToggleOff(std::function<void()> cb);
    // The tower is at its "max_floors", or the next price cannot be paid at all.
    void ToggleMaxed(bool maxedOut);
    void OnCurrencyChanged(double previous, double current);

    void OnDestroy() override;

private:
    void RefreshInteractable();
    void Raise(std::size_t offer);

    double _currentValue = 0;
    std::vector<FloorConfigPtr> _currentOffers;
    bool _registeredEvents = false;
    bool _maxed = false;
};

class FloorUI final : public engine::Behaviour, public idle::IFloorLabel {
public:
    engine::Ref<engine::Text> floorNumberText, shopNameText, levelText;
    engine::Ref<engine::Image> levelFillImage;

    void Init(idle::PlayField* playField, std::shared_ptr<FloorData> floorData, int floorIdx) override;
    void Refresh();
    void ProductUpgradedCallback() { Refresh(); }
    void OnDestroy() override;

private:
    void Unsubscribe();

    engine::Ref<idle::PlayField> _playField;
    std::shared_ptr<FloorData> _floorData;
    int _floorIdx = 0;
    std::vector<idle::ProductContainer*> _lines;
};

// The next level of the player is offered once the tower has enough floors: level 1 at 2 floors,
// then one more level every 3 floors (level L + 1 at 2 + 3L floors).
int FloorsForNextLevel(int levelNo);

class ConstructionPopup final : public engine::Behaviour, public IPopup {
public:
    engine::Ref<engine::RectTransform> insideRect;
    float appearTime = 0.3f;
    engine::Ref<engine::Text> disableText;
    engine::Ref<engine::Button> upgradeButton;
    engine::Ref<engine::Text> nextLevelPriceText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Button> closeButton;

    void ShowPopup() override;
    void HidePopup() override;
    void NextLevelButtonClicked();
    bool CheckNextLevelAvailable() const;
    void RefreshUI(double previous, double current);
    bool IsOpen() const { return _open; }

    void OnDestroy() override;

private:
    void Refresh();
    engine::Routine ShowRoutine();
    engine::Routine HideRoutine();

    engine::RoutineHandle showPopupRoutine, hidePopupRoutine;
    bool _hideStarted = false;
    bool _subscribed = false;
    bool _open = false;
};

}  // namespace screens
