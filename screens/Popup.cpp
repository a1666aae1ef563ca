/*
 * Runs a panel's show and hide motions as coroutines: a subclass supplies the places and tweens,
 * while the base starts them, waits appearTime and then raises Shown or Hidden. _showStarted keeps
 * Start from hiding a panel that was already asked to show, and _open follows the latest request,
 * not the end of a motion.
 */
#include "screens/Popup.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITweens.h"

namespace screens {

engine::RectTransform* PopupMotion::Rect() { return engine::RectTransform::Require(gameObject()); }

void PopupMotion::Reset() {
    engine::KillTweens(transform());
    PlaceHidden();
    _open = false;
    gameObject()->SetActive(false);
}

void PopupMotion::ShowPopup() {
    if (_showStarted) {
        // Both routines stop before the replay, so a hide cut short can't raise Hidden on the
        // reopened panel.
        StopCoroutine(_showPopupRoutine);
        StopCoroutine(_hidePopupRoutine);
        _showPopupRoutine = {};
        _hidePopupRoutine = {};
        _hideStarted = false;
        Reset();
    }
    gameObject()->SetActive(true);
    _open = true;
    _showStarted = true;
    _showPopupRoutine = StartCoroutine(ShowRoutine());
}

void PopupMotion::HidePopup() {
    // _hideStarted stays set after the hide motion ends; ShowPopup clears it, so each show allows
    // one hide.
    if (_hideStarted || !gameObject()->activeInHierarchy()) return;
    _hideStarted = true;
    _open = false;
    _hidePopupRoutine = StartCoroutine(HideRoutine());
}

engine::Routine PopupMotion::ShowRoutine() {
    PlaceForShow();
    gameObject()->SetActive(true);
    ShowTween().SetEase(engine::Ease::OutBack);
    co_await engine::WaitForSeconds(appearTime);
    Shown.Invoke();
}

engine::Routine PopupMotion::HideRoutine() {
    HideTween().SetEase(engine::Ease::InBack);
    co_await engine::WaitForSeconds(appearTime);
    Hidden.Invoke();
}

void UIScaleUp::PlaceForShow() { transform()->SetLocalScale(glm::vec3(0.8f)); }
// Starts from the 0.8 set by PlaceForShow, which also overwrites the 0 a finished hide leaves
// behind.
engine::Tween UIScaleUp::ShowTween() { return engine::TweenScale(transform(), 1.0f, appearTime); }
engine::Tween UIScaleUp::HideTween() { return engine::TweenScale(transform(), 0.0f, appearTime); }

void UIComingFromDown::PlaceHidden() {
    engine::RectTransform* rt = Rect();
    rt->SetAnchoredPosition({rt->anchoredPosition().x, kHiddenY});
}
engine::Tween UIComingFromDown::ShowTween() { return engine::TweenAnchorPosY(Rect(), 0.0f, appearTime); }
engine::Tween UIComingFromDown::HideTween() { return engine::TweenAnchorPosY(Rect(), kHiddenY, appearTime); }

}  // namespace screens
