/*
 * Pops the two bubbles above an actor in and out by tweening their scale, and updates the progress
 * bar, the icon and the count. Both bubbles go through PopUp and PopDown, which end running tweens
 * first so that the latest call wins. Init has to run while a bubble still has its full scale,
 * since each Show grows back to the recorded one.
 */
#include "idle/ActorCanvases.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"

namespace idle {

namespace {

void PopUp(engine::Transform* t, const glm::vec3& scale) {
    // A shrink still in progress must go first, or it would work against the growth and switch the
    // object off at its end.
    engine::KillTweens(t);
    t->gameObject()->SetActive(true);
    engine::TweenScale(t, scale, 0.2).SetEase(engine::Ease::OutBack);
}

void PopDown(engine::Transform* t) {
    engine::KillTweens(t);
    // The object may be destroyed during the 0.2 s, so the callback holds a Ref and tests it.
    engine::Ref<engine::GameObject> go(t->gameObject());
    engine::TweenScale(t, 0.0f, 0.2).SetEase(engine::Ease::InBack).OnComplete([go] {
        if (go) go->SetActive(false);
    });
}

}  // namespace

void ProgressCanvas::Init() { canvasInitialScale = transform()->localScale(); }

void ProgressCanvas::Show() { PopUp(transform(), canvasInitialScale); }

void ProgressCanvas::Hide() { PopDown(transform()); }

void ProgressCanvas::StartProgress(float actionProgressTime) {
    engine::Image* fill = progressFillImage.Get();
    if (!fill) return;
    engine::KillTweens(fill);
    fill->SetFillAmount(0.0f);
    // Targets the image and is linked to it: it ends, without a write, once the image is gone.
    engine::TweenFillAmount(fill, 1.0f, actionProgressTime);
}

// The scale tween targets the transform and the fill tween the image, so each needs its own kill.
void ProgressCanvas::OnDestroy() {
    engine::KillTweens(transform());
    if (engine::Image* fill = progressFillImage.Get()) engine::KillTweens(fill);
}

void ProductRequestCanvas::Init() {
    canvasInitialScale = transform()->localScale();
    Hide();
}

void ProductRequestCanvas::Show(const std::string& icon, int count, int offsetIndex) {
    if (engine::Image* image = itemIcon.Get()) image->SetSprite(icon);
    SetCount(count);
    transform()->SetLocalPosition(transform()->localPosition() + _canvasCustomerOffset * static_cast<float>(offsetIndex));
    PopUp(transform(), canvasInitialScale);
}

void ProductRequestCanvas::Hide() { PopDown(transform()); }

void ProductRequestCanvas::SetCount(int count) {
    if (engine::Text* text = countText.Get()) text->SetText(std::to_string(count));
}

void ProductRequestCanvas::OnDestroy() { engine::KillTweens(transform()); }

}  // namespace idle
