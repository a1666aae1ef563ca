#pragma once
// The one show-and-hide pattern every popup of the game shares, as components to put on a panel:
// UIScaleUp grows the panel from 80 % to full size with an out-back ease and shrinks it to nothing
// with an in-back ease; UIComingFromDown slides it up from below the screen and back down. A second
// ShowPopup while the panel shows snaps it back and plays the show motion again; HidePopup twice
// plays one hide motion. The panel hides itself on its first frame.
//
//   auto* motion = panel->AddComponent<screens::UIScaleUp>();
//   motion->ShowPopup();            // e.g. from a HUD button
//   motion->Hidden.Add(...);        // after the hide motion ended
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace engine {
class RectTransform;
class Tween;
}  // namespace engine

namespace screens {

// What a HUD button opens.
class IPopup {
public:
    virtual ~IPopup() = default;
    virtual void ShowPopup() = 0;
    virtual void HidePopup() = 0;
};

class PopupMotion : public engine::Behaviour, public IPopup {
public:
    float appearTime = 0.3f;
    engine::Event<> Shown;   // the show motion ended
    engine::Event<> Hidden;  // the hide motion ended

    // Shown or showing: a show was started and no hide since.
    bool IsOpen() const { return _open; }

    void ShowPopup() override;
    void HidePopup() override;
    // Stops the panel's own motions, puts it at its hidden place and deactivates it. Only the
    // panel's tweens stop: the game's others (walking customers, flying goods) go on.
    void Reset();

    void Start() override {
        if (!_showStarted) Reset();
    }

protected:
    virtual void PlaceHidden() = 0;
    virtual void PlaceForShow() = 0;
    virtual engine::Tween ShowTween() = 0;
    virtual engine::Tween HideTween() = 0;
    engine::RectTransform* Rect();

private:
    engine::Routine ShowRoutine();
    engine::Routine HideRoutine();

    engine::RoutineHandle _showPopupRoutine;
    engine::RoutineHandle _hidePopupRoutine;
    bool _showStarted = false;
    bool _hideStarted = false;
    bool _open = false;
};

class UIScaleUp final : public PopupMotion {
protected:
    void PlaceHidden() override {}
    void PlaceForShow() override;
    engine::Tween ShowTween() override;
    engine::Tween HideTween() override;
};

class UIComingFromDown final : public PopupMotion {
public:
    static constexpr float kHiddenY = -2000;

protected:
    void PlaceHidden() override;
    void PlaceForShow() override {}
    engine::Tween ShowTween() override;
    engine::Tween HideTween() override;
};

}  // namespace screens
