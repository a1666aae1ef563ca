/*
 * Turns pointer events into button events, with pointer clicks taking the same checked path as
 * direct calls to Click.
 */
#include "engine/ui/Button.h"

#include "engine/ui/Canvas.h"

namespace engine {

bool Button::IsInteractable() const { return interactable_ && IsActiveAndEnabled() && GroupsAllowInteraction(gameObject()); }

bool Button::Click() {
    if (!IsInteractable()) return false;
    OnClick.Invoke();
    return true;
}

void Button::OnPointerDown(const PointerEvent&) {
    // Set before the event is raised, so listeners already see the new state.
    pressed_ = true;
    OnPress.Invoke();
}

void Button::OnPointerUp(const PointerEvent&) {
    pressed_ = false;
    OnRelease.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

}  // namespace engine
