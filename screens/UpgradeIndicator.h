#pragma once
// The small bouncing marker that points at something the player can afford: on the HUD's
// upgrades button, and above supply stations whose next level the wallet pays. A marker given a
// world point follows it on screen: whoever moves the camera (the HUD, once a frame) asks it to
// place itself again, so a marker costs nothing while the view stands still.
#include <glm/vec3.hpp>

#include <functional>
#include <optional>

#include "engine/Component.h"
#include "idle/ScreenHooks.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

namespace screens {

class UpgradeIndicator final : public engine::Behaviour, public idle::IUpgradeIndicator {
public:
    static constexpr float kTweenSeconds = 0.25f;

    engine::Ref<engine::Canvas> parentCanvas;
    engine::Ref<engine::RectTransform> _rectTransform;
    // Called instead of destroying the marker when a fade asked for it (the HUD keeps retired
    // markers for the next station that needs one).
    std::function<void(UpgradeIndicator*)> onRetired;

    bool Open() const { return _open; }
    std::optional<glm::vec3> WorldPosition() const { return _worldPosition; }

    // Shown after `delay` seconds of real time: scale 0 to 1 in 0.25 s, out-back.
    void Show(float delay);
    void Show(const glm::vec3& worldPosition, float delay) override;
    // Shrinks away in 0.25 s, then is deactivated (and destroyed when asked).
    void Fade(bool destroyOnFinish) override;

    void SetActive(bool active) override;
    engine::Component* Component() override { return this; }

    void OnDestroy() override;
    // Puts the marker over its world point as the main camera sees it now.
    void Place();

private:
    std::optional<glm::vec3> _worldPosition;
    bool _open = false;
};

}  // namespace screens
