/*
 * Creates the settings window, shows the stored switches on it and stops game time until it
 * closes. Each click flips a stored switch and then redraws its pair of images from the store.
 * Opening saves the time scale and closing gives it back, so the two must stay paired.
 */
#include "screens/SettingsPopup.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/RectTransform.h"
#include "records/CurrentGame.h"
#include "screens/Sound.h"

namespace screens {

SettingsPopup* SettingsPopup::show() {
    engine::GameObject* parent = engine::Engine::Current().Find(kParentName);
    engine::GameObject* go = engine::Instantiate(engine::Templates::Load(kTemplateName), parent ? parent->transform() : nullptr);
    go->SetName(kTemplateName);
    auto* window = go->GetComponent<SettingsPopup>();
    // Without the component on the template's root the instance stays in the scene, time keeps
    // running and the caller gets null.
    if (window) window->showClass();
    return window;
}

void SettingsPopup::SetSwitch(engine::GameObject* on, engine::GameObject* off, bool state) {
    if (on) on->SetActive(state);
    if (off) off->SetActive(!state);
}

void SettingsPopup::showClass() {
    SetSwitch(musicOnImage.Get(), musicOffImage.Get(), KavoSounds::musicState());
    SetSwitch(soundOnImage.Get(), soundOffImage.Get(), KavoSounds::fxState());
    SetSwitch(vibrateOnImage.Get(), vibrateOffImage.Get(), CurrentGame::vibrate());
    // Must be read before the scale is set to 0. Call this once per window: a second call would
    // save that 0 as the scale to restore.
    prevTimeScale = static_cast<float>(engine::Time::timeScale());
    engine::Time::SetTimeScale(0);
    if (insideBgr) {
        insideBgr->transform()->SetLocalScale(glm::vec3(0.9f));
        // SetUpdate(true) runs the tween on unscaled time; at time scale 0 it would otherwise
        // never move.
        engine::TweenScale(insideBgr->transform(), 1.0f, 0.3).SetEase(engine::Ease::OutBack).SetUpdate(true);
    }
}

void SettingsPopup::hideClass() {
    if (_closing) return;
    _closing = true;
    // The tween may outlive the window, so the callback holds a Ref and does nothing once the
    // window is gone.
    engine::Ref<SettingsPopup> self(this);
    auto done = [self] {
        SettingsPopup* window = self.Get();
        if (!window) return;
        engine::Time::SetTimeScale(window->prevTimeScale);
        engine::Destroy(window->gameObject());
    };
    if (!insideBgr) {
        done();
        return;
    }
    // The opening tween drives the same scale and would work against the closing one if the window
    // is closed within its 0.3 seconds.
    engine::KillTweens(insideBgr->transform());
    engine::TweenScale(insideBgr->transform(), 0.0f, 0.3).SetEase(engine::Ease::InBack).SetUpdate(true).OnComplete(done);
}

void SettingsPopup::onMusicClick() {
    KavoSounds::SetMusicState(!KavoSounds::musicState());
    SetSwitch(musicOnImage.Get(), musicOffImage.Get(), KavoSounds::musicState());
}

void SettingsPopup::onSoundClick() {
    KavoSounds::SetFxState(!KavoSounds::fxState());
    SetSwitch(soundOnImage.Get(), soundOffImage.Get(), KavoSounds::fxState());
}

void SettingsPopup::onVibrateClick() {
    CurrentGame::SetVibrate(!CurrentGame::vibrate());
    SetSwitch(vibrateOnImage.Get(), vibrateOffImage.Get(), CurrentGame::vibrate());
}

}  // namespace screens
