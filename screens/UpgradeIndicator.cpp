/*
 * Pops a marker in and out by tweening its local scale, and keeps it at the screen position of an
 * optional world point. Show and Fade set _open at once, and their deferred callbacks check it
 * again, so the latest call wins over an earlier delay or tween. Callbacks hold a Ref because the
 * marker may be destroyed before they run.
 */
#include "screens/UpgradeIndicator.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/camera/Camera.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenPosition.h"

namespace screens {

void UpgradeIndicator::SetActive(bool active) { gameObject()->SetActive(active); }

void UpgradeIndicator::Show(float delay) {
    _open = true;
    engine::Ref<UpgradeIndicator> self(this);
    auto pop = [self] {
        UpgradeIndicator* marker = self.Get();
        if (!marker || !marker->_open) return;
        engine::Transform* t = marker->transform();
        // A fade still running would pull the scale back to 0 against the new tween.
        engine::KillTweens(t);
        marker->gameObject()->SetActive(true);
        marker->Place();
        t->SetLocalScale(glm::vec3(0.0f));
        engine::TweenScale(t, 1.0f, kTweenSeconds).SetEase(engine::Ease::OutBack);
    };
    if (delay > 0) engine::DelayedCall(delay, pop, true).SetLink(gameObject());
    else pop();
}

void UpgradeIndicator::Show(const glm::vec3& worldPosition, float delay) {
    _worldPosition = worldPosition;
    Place();
    Show(delay);
}

void UpgradeIndicator::Fade(bool destroyOnFinish) {
    _open = false;
    engine::Transform* t = transform();
    engine::KillTweens(t);
    engine::Ref<UpgradeIndicator> self(this);
    engine::TweenScale(t, 0.0f, kTweenSeconds).SetEase(engine::Ease::InBack).OnComplete([self, destroyOnFinish] {
        UpgradeIndicator* marker = self.Get();
        // Shown again while shrinking: the marker stays active and is not retired, even if
        // destroyOnFinish was set.
        if (!marker || marker->_open) return;
        marker->gameObject()->SetActive(false);
        if (!destroyOnFinish) return;
        if (marker->onRetired) marker->onRetired(marker);
        else engine::Destroy(marker->gameObject());
    });
}

void UpgradeIndicator::Place() {
    // A marker shown without a world point keeps the position it already has.
    if (!_worldPosition || !_rectTransform) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    _rectTransform->SetAnchoredPosition(ObjectScreenPosition::GetObjectAnchoredPosition(parentCanvas.Get(), camera, *_worldPosition));
}

void UpgradeIndicator::OnDestroy() { engine::KillTweens(transform()); }

}  // namespace screens
