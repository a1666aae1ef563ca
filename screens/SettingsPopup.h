#pragma once
// The settings window: music, sound and vibration switches. It freezes the game while it is open
// and gives back the time scale that was in force when it opened.
#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
}  // namespace engine

namespace screens {

class SettingsPopup final : public engine::Behaviour {
public:
    static constexpr const char* kTemplateName = "SettingsPopup";
    static constexpr const char* kParentName = "MainCanvas";

    engine::Ref<engine::RectTransform> insideBgr;
    engine::Ref<engine::GameObject> musicOnImage, musicOffImage, soundOnImage, soundOffImage, vibrateOnImage, vibrateOffImage;
    engine::Ref<engine::Button> musicButton, soundButton, vibrateButton, closeButton;
    float prevTimeScale = 1;

    // A new window under "MainCanvas", shown.
    static SettingsPopup* show();
    void showClass();
    void hideClass();
    void onMusicClick();
    void onSoundClick();
    void onVibrateClick();

private:
    static void SetSwitch(engine::GameObject* on, engine::GameObject* off, bool state);
    bool _closing = false;
};

}  // namespace screens
