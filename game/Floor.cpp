/*
 * Derives a floor's configuration and height from its play field and scale, keeps the purchase
 * offers, and runs the unlock animation as a coroutine that moves the shutter first, then the
 * roof, and ends by clearing _unlocking and calling the callback.
 */
#include "game/Floor.h"

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/render/ParticleSystem.h"
#include "idle/PlayField.h"

const FloorConfig* Floor::Config() const {
    const idle::PlayField* pf = Playfield();
    return pf ? pf->FloorConfig().get() : nullptr;
}

float Floor::Height() const { return boundHeight * transform()->localScale().y; }

void Floor::SetOffers(std::vector<FloorConfigPtr> offers, double price) {
    _offers = std::move(offers);
    _offerPrice = price;
}

void Floor::PlayUnlockAnimation(std::function<void()> cb) {
    _unlocking = true;
    StartCoroutine(UnlockRoutine(std::move(cb)));
}

engine::Routine Floor::UnlockRoutine(std::function<void()> cb) {
    engine::Transform* shutter = _shutterTransform.Get();
    engine::Transform* roof = _roofTransform.Get();
    if (roof) roof->gameObject()->SetActive(true);
    if (shutter) shutter->gameObject()->SetActive(true);
    if (auto* effect = _openAnimation.Get()) effect->Play(true);

    if (shutter) {
        co_await engine::WaitForTween(engine::TweenScaleY(shutter, 0.0f, 0.5).SetDelay(1.0).SetEase(engine::Ease::InOutQuart));
        shutter->gameObject()->SetActive(false);
    } else {
        // Equals the tween's 1 s delay plus 0.5 s of movement, so a floor without a shutter
        // unlocks at the same pace.
        co_await engine::WaitForSeconds(1.5);
    }
    if (roof) {
        const glm::vec3 up = roof->localPosition() + glm::vec3(0, 10, 0);
        co_await engine::WaitForTween(engine::TweenLocalPosition(roof, up, 0.6).SetEase(engine::Ease::InOutBack));
        roof->gameObject()->SetActive(false);
    } else {
        co_await engine::WaitForSeconds(0.6);
    }
    // Cleared before the callback, so code called from it already sees IsUnlocking() as false.
    _unlocking = false;
    if (cb) cb();
}
