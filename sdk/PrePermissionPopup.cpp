/*
 * Runs a yes/no popup from scale-in to a single answer. Open stores both actions, takes the text
 * from remote config when there is one, and starts Animate, which wires the buttons at full scale.
 * A click goes through Close to a second Animate run, which calls the chosen action and destroys
 * the object. _wired is true only between those two runs, so it marks the time in which an answer
 * counts.
 */
#include "sdk/PrePermissionPopup.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/KavoCore.h"
#include "sdk/KavoModuleKey.h"

namespace kavo {

void PrePermissionPopup::OnEnable() { SetScale(0); }

void PrePermissionPopup::SetScale(float s) {
    if (engine::Transform* t = _animParent.Get()) t->SetLocalScale({s, s, s});
}

void PrePermissionPopup::SetButtonsInteractable(bool on) {
    if (engine::Button* b = _noButton.Get()) b->SetInteractable(on);
    if (engine::Button* b = _yesButton.Get()) b->SetInteractable(on);
}

bool PrePermissionPopup::IsAnswerable() const {
    const engine::Button* yes = _yesButton.Get();
    return _wired && yes && yes->IsInteractable();
}

void PrePermissionPopup::Open(double duration, std::function<void()> noAction, std::function<void()> yesAction) {
    _noAction = std::move(noAction);
    _yesAction = std::move(yesAction);
    IRemoteConfigManager& remote = KavoCore::RemoteConfigManager();
    if (remote.IsInitalized()) {
        const std::string content = remote.GetString(KavoRemoteKeys::PrePermissionContent, "");
        if (!content.empty()) {
            if (engine::Text* t = _text.Get()) t->SetText(content);
            if (engine::Text* t = _tmpText.Get()) t->SetText(content);
        }
    }
    SetButtonsInteractable(false);
    _animDuration = duration;
    StartCoroutine(Animate(_openAnim, duration, true));
}

// The curve is taken by value because the routine outlives the call and needs its own copy across
// each co_await.
engine::Routine PrePermissionPopup::Animate(engine::AnimationCurve curve, double duration, bool opening) {
    // Real time: the game's time scale is 0 while the popup is up.
    for (double t = 0; t < duration; t += engine::Time::unscaledDeltaTime()) {
        SetScale(curve.Evaluate(static_cast<float>(t / duration)));
        co_await engine::NextFrame();
    }
    // The loop stops short of the curve's end, so the last value is set here; with a duration of 0
    // the loop and its division are skipped altogether.
    SetScale(curve.Evaluate(1));
    engine::Log::Info("Callback called");
    if (opening) {
        _wired = true;
        if (engine::Button* b = _noButton.Get()) b->OnClick.Add([this] { Close(false); });
        if (engine::Button* b = _yesButton.Get()) b->OnClick.Add([this] { Close(true); });
        SetButtonsInteractable(true);
        co_return;
    }
    // Moved to a local first, so both fields can be cleared before the action runs.
    std::function<void()> action = _accepted ? std::move(_yesAction) : std::move(_noAction);
    _noAction = nullptr;
    _yesAction = nullptr;
    if (action) action();
    engine::Destroy(gameObject());
}

void PrePermissionPopup::Close(bool accepted) {
    if (!_wired) return;  // one answer only
    _wired = false;
    _accepted = accepted;
    SetButtonsInteractable(false);
    // A popup opened over 0.5 s closes in 0.5 * 0.66 = 0.33 s.
    StartCoroutine(Animate(_closeAnim, _animDuration * CloseTimeFactor, false));
}

void PrePermissionPopup::OnDestroy() {
    _noAction = nullptr;
    _yesAction = nullptr;
}

}  // namespace kavo
