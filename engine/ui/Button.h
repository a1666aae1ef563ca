#pragma once
// A pressable element. Press and release report the pointer whatever the button's state (their
// listeners decide, as a hold-to-repeat does); a click needs the button to be interactable, and
// so do the canvas groups above it.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/UISystem.h"

namespace engine {

class Button final : public Behaviour, public PointerHandler {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    // Active, enabled, interactable, and no canvas group above says otherwise.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    Event<> OnClick;
    Event<> OnPress;
    Event<> OnRelease;

    // A player's tap on the button: raises OnClick when it is interactable; returns whether it did.
    bool Click();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnDisable() override { pressed_ = false; }

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace engine
