#pragma once
// "While you were away": shows the offer of earnings while away (time away and sum) whenever the
// game manager has one, with a collect button and a "×2" that pays double after a rewarded video
// through the ad manager. Nothing is paid until one of them is pressed; a video that fails leaves
// the offer as it was.
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

class GameManager;

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

class AwayEarningsPopup final : public engine::Behaviour {
public:
    static constexpr std::string_view RewardedPlacement = "away_double";
    static constexpr double ShowDuration = 0.3;

    // Set by the template.
    engine::Ref<engine::GameObject> _panel;  // shown while there is an offer
    engine::Ref<engine::Text> _timeText;
    engine::Ref<engine::Text> _amountText;
    engine::Ref<engine::Button> _collectButton;
    engine::Ref<engine::Button> _doubleButton;

    bool IsShown() const;
    engine::Button* CollectButton() const { return _collectButton.Get(); }
    engine::Button* DoubleButton() const { return _doubleButton.Get(); }

    void Start() override;
    void OnDestroy() override;

private:
    void Refresh();
    void Collect();
    void CollectDouble();
    void SetButtonsInteractable(bool on);

    engine::Ref<GameManager> _gameManager;
    engine::EventToken _offerToken;
    bool _waitingForVideo = false;
};
