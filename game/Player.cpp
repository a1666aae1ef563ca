/*
 * Turns finger drags, the mouse wheel and taps into camera movement and game actions. Scrolling
 * has two stages: input moves a follow point within the height limits, and Update then draws the
 * camera towards that point while _catchingUp is set. A scroll lock pauses Update, and so both
 * stages, but not taps, which arrive through a gesture event held from SingletonStarted to
 * SingletonDestroyed.
 */
#include "game/Player.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/Screen.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/PlayerActions.h"
#include "idle/SimpleCollectible.h"
#include "idle/template/GridObjectSupply.h"

namespace {

// The nearest object along the ray that carries a T. Other colliders of the layer in front (the
// counter's wall before a station) do not hide it: the player sees the station and taps it.
template <class T>
T* HitComponent(const engine::Ray& ray, int layer) {
    auto hits =
        engine::Physics::RaycastAll(ray, Player::kRayLength, engine::LayerMask::OfLayer(layer), engine::QueryTriggerInteraction::Collide);
    // Sorted by distance so that the first hit carrying a T is also the nearest one.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    for (const engine::RaycastHit& hit : hits) {
        engine::GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
        if (T* found = go ? go->GetComponentInParent<T>() : nullptr) return found;
    }
    return nullptr;
}

}  // namespace

void Player::SingletonStarted() {
    // The handler captures this, so the token must be kept to remove it before the player goes
    // away.
    _tapToken = engine::Gestures::OnFingerTap().Add([this](engine::Finger* finger) { OnFingerTap(finger); });
}

void Player::SingletonDestroyed() {
    if (engine::Engine::CurrentOrNull()) engine::Gestures::OnFingerTap().Remove(_tapToken);
}

// Locks are a set of owners, not a count: an owner that locked twice is released by one unlock,
// while other owners' locks keep the scrolling stopped.
bool Player::UnlockScroll(const void* locker) {
    if (_locks.erase(locker) == 0) return false;
    return Locked();
}

// Creates the follow point on first use, at the camera's x and the lower limit, so callers need no
// set-up order.
engine::Transform* Player::Follow() {
    if (!_cameraFollow) {
        engine::GameObject* go = engine::GameObject::Create("CameraFollow");
        go->transform()->SetPosition({gameCamera ? gameCamera->transform()->position().x : 0.0f, cameraMinY, kFollowDepth});
        _cameraFollow = go->transform();
    }
    return _cameraFollow.Get();
}

// Before the follow point exists this gives cameraMinY, the height at which Follow() would create
// it.
float Player::CameraHeight() const { return _cameraFollow ? _cameraFollow->position().y : cameraMinY; }

// Moves only the follow point and does not clamp y; the camera itself follows in later Update
// calls, or at once through SnapCamera.
void Player::SetCameraHeight(float y) {
    engine::Transform* follow = Follow();
    const glm::vec3 p = follow->position();
    follow->SetPosition({p.x, y, p.z});
    _catchingUp = true;
}

void Player::SnapCamera() {
    if (!gameCamera) return;
    gameCamera->transform()->SetPosition(Follow()->position());
}

IPlayerScreens* Player::Screens() const {
    GameManager* gm = Lazy::gameManager;
    return gm ? gm->hooks.playerScreens : nullptr;
}

// Shifts the follow point by a screen distance, converting to screen space and back so the view
// keeps pace with the finger. A drag of -50 takes a point at screen y 400 to 450, which raises the
// view.
void Player::MoveFollow(float screenDeltaY) {
    engine::Camera* camera = gameCamera.Get();
    if (!camera) {
        engine::Log::Error("Failed to find camera. Either tag your camera as MainCamera, or set one in this component.");
        return;
    }
    engine::Transform* follow = Follow();
    glm::vec3 screen = camera->WorldToScreenPoint(follow->position());
    screen.y -= screenDeltaY;
    const glm::vec3 world = camera->ScreenToWorldPoint(screen);
    // std::clamp needs its upper bound to be no less than its lower one, hence the max: a
    // cameraMaxY below cameraMinY pins the view at cameraMinY.
    const float y = std::clamp(world.y, cameraMinY, std::max(cameraMinY, cameraMaxY));
    follow->SetPosition({world.x, y, kFollowDepth});
    _catchingUp = true;
}

void Player::Update() {
    if (Locked()) return;
    if (!engine::Gestures::Layer().Fingers().empty()) {
        const std::vector<engine::Finger*> fingers = Use.GetFingers();
        const float dy = engine::Gestures::GetScreenDelta(fingers).y;
        if (dy != 0) MoveFollow(dy);
    }
    // A desktop's mouse wheel scrolls as a drag would: a notch up looks up the tower, as a finger
    // drawn down the screen does. Over the interface the wheel is the interface's.
    if (const glm::vec2 wheel = engine::Input::mouseScrollDelta(); wheel.y != 0) {
        const glm::vec2 pointer(engine::Input::mousePosition());
        // One notch up at 320 dpi gives -1 * 60 * 320 / 160 = -120 pixels, the same sign as a
        // finger drawn down.
        if (!engine::Gestures::IsOverUi(pointer)) MoveFollow(-wheel.y * kWheelPoints * engine::Screen::dpi() / 160.0f);
    }
    engine::Camera* camera = gameCamera.Get();
    if (!_catchingUp || !camera || !_cameraFollow) return;
    const glm::vec3 from = camera->transform()->position();
    const glm::vec3 to = _cameraFollow->position();
    if (from == to) {
        _catchingUp = false;
        return;
    }
    // The share of the remaining distance covered per Update: 1 arrives in one step, while 0.25
    // takes a camera at height 6 with a target of 10 to 7, then 7.75.
    const float t = std::clamp(Sensitivity, 0.0f, 1.0f);
    camera->transform()->SetPosition(from + (to - from) * t);
}

void Player::OnFingerTap(engine::Finger* finger) {
    if (finger) Tap(finger->screenPosition);
}

// The click wave plays for every tap when screens are present, even over the interface, where the
// tap then ends. Otherwise stations and tips are tested separately, so one tap can open a popup
// and also collect a tip. Without screens, tips can still be collected.
TapResult Player::Tap(glm::vec2 screenPosition) {
    TapResult result;
    IPlayerScreens* screens = Screens();
    if (screens) screens->PlayClickWave(screenPosition);
    result.overInterface = engine::Gestures::IsOverUi(screenPosition);
    if (result.overInterface) return result;
    if (engine::Camera* camera = gameCamera.Get()) {
        const engine::Ray ray = camera->ScreenPointToRay({screenPosition.x, screenPosition.y, 0.0f});
        if (auto* station = HitComponent<idle::GridObjectSupply>(ray, engine::Layers::GridObject); station && screens) {
            screens->OpenProductPopup(*station);
            result.openedPopup = true;
        }
        if (auto* tip = HitComponent<idle::SimpleCollectible>(ray, engine::Layers::Collectible))
            result.collectedTip = PlayerActions::TapTip(*tip);
    }
    if (screens) screens->ResetPurchasePanel();
    return result;
}
