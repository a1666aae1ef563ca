#pragma once
// The small modal popup the consent module shows before the phone's own tracking prompt would
// appear. It scales in on real time (the game's time scale is 0 while it is open), then waits for
// one of its two buttons; the chosen action runs once the popup has scaled out, and the popup
// destroys itself.
#include <functional>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine

namespace kavo {

class PrePermissionPopup final : public engine::Behaviour {
public:
    static constexpr double CloseTimeFactor = 0.66;

    // Set by the template.
    engine::Ref<engine::Transform> _animParent;
    engine::Ref<engine::Button> _noButton;
    engine::Ref<engine::Button> _yesButton;
    engine::AnimationCurve _openAnim;
    engine::AnimationCurve _closeAnim;
    engine::Ref<engine::Text> _text;     // may be absent
    engine::Ref<engine::Text> _tmpText;  // may be absent

    // Shows the popup over `duration` seconds and wires its buttons once it is fully open.
    void Open(double duration, std::function<void()> noAction, std::function<void()> yesAction);

    engine::Button* NoButton() const { return _noButton.Get(); }
    engine::Button* YesButton() const { return _yesButton.Get(); }
    // Open, and both buttons answer.
    bool IsAnswerable() const;

    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine Animate(engine::AnimationCurve curve, double duration, bool opening);
    void Close(bool accepted);
    void SetButtonsInteractable(bool on);
    void SetScale(float s);

    std::function<void()> _noAction;
    std::function<void()> _yesAction;
    double _animDuration = 0;
    bool _wired = false;
    bool _accepted = false;
};

}  // namespace kavo
