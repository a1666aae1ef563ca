#pragma once
// The scene's input handler. A vertical finger drag scrolls the camera up and down the tower; a
// tap plays the click wave, and when it is not over the interface it opens the product level
// popup of the supply station under it, collects the tip under it, and puts the construction
// slot's panel back at its "Buy Floor" view. Any owner can lock the scrolling.
#include <glm/vec2.hpp>

#include <algorithm>
#include <optional>
#include <set>

#include "engine/Object.h"
#include "engine/input/Gestures.h"
#include "game/ScreenHooks.h"
#include "sdk/SceneSingleton.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

// What one tap did.
struct TapResult {
    bool overInterface = false;
    bool openedPopup = false;
    bool collectedTip = false;
};

class Player final : public kavo::SceneSingleton<Player>, public ITowerCamera {
public:
    static constexpr float kFollowDepth = -16;
    // How far one notch of a mouse wheel scrolls, in points (a short drag).
    static constexpr float kWheelPoints = 60;
    static constexpr float kRayLength = 1000;

    engine::Ref<engine::Camera> gameCamera;
    engine::FingerFilter Use;  // ignores fingers that started over the interface
    float Sensitivity = 1;
    engine::Ref<engine::Transform> _cameraFollow;
    float cameraMaxY = 12.08f;
    float cameraMinY = 6;
    // Where the upper limit stands relative to the tower's top, when the scene frames the view
    // around its interface; unset, it is the lower limit (the top stays in the lower half).
    std::optional<float> cameraTopOffset;

    bool Locked() const { return !_locks.empty(); }
    void LockScroll(const void* locker) { _locks.insert(locker); }
    // Whether scrolling is still locked; false also when `locker` held no lock.
    bool UnlockScroll(const void* locker);

    void SetCameraHeight(float y) override;
    // Never below the lower limit: a short tower is framed from the street.
    void SetUpperLimitFromTop(float towerTop) override { cameraMaxY = std::max(cameraMinY, towerTop + cameraTopOffset.value_or(cameraMinY)); }
    float UpperLimit() const override { return std::max(cameraMinY, cameraMaxY); }
    // The follow point's height, and the camera brought there at once (no frame's catch-up).
    float CameraHeight() const;
    void SnapCamera();

    // A tap at a screen point, as the gesture layer reports one.
    TapResult Tap(glm::vec2 screenPosition);

    void Update() override;

protected:
    void SingletonStarted() override;
    void SingletonDestroyed() override;

private:
    void OnFingerTap(engine::Finger* finger);
    void MoveFollow(float screenDeltaY);
    engine::Transform* Follow();
    IPlayerScreens* Screens() const;

    std::set<const void*> _locks;
    bool _catchingUp = false;  // the camera is not yet at the follow point
    engine::EventToken _tapToken;
};
