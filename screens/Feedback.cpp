/*
 * Runs two short screen effects on tweens: a label that drifts up, fades and reports its end, and
 * a ring that grows and fades at a tapped point. A label must be placed before it is started,
 * because its path is measured from where it stands. A ring can be started again at any moment,
 * since each start first stops and resets the previous run.
 */
#include "screens/Feedback.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "screens/TextSizer.h"

namespace screens {
namespace {

// Where a label drifts is a matter of looks: it draws from its own generator so that the game's
// (which decides customers, offers and tips) runs the same with or without screens.
engine::Rng& LooksRandom() {
    // One generator with a fixed seed serves all labels, so the sequence of sideways drifts is the
    // same in each run.
    static engine::Rng rng(0x5eed);
    return rng;
}

}  // namespace

void FloatingText::SetString(std::string txt) {
    if (_text) _text->SetText(std::move(txt));
    // The sizer runs after the text is set, so that it measures the new string.
    if (_textSizer) _textSizer->RefreshImmediate();
}

void FloatingText::SetIcon(int index) {
    engine::Image* icon = _icon.Get();
    if (!icon) return;
    const bool shown = index >= 0 && index < static_cast<int>(_usableSprites.size());
    if (shown) icon->SetSprite(_usableSprites[static_cast<std::size_t>(index)]);
    icon->gameObject()->SetActive(shown);
}

void FloatingText::StartFloating(float offset, float offsetX, float duration) {
    engine::RectTransform* rt = _rt.Get();
    if (!rt) return;
    const glm::vec2 start = rt->anchoredPosition();
    // A label used again still has the zero alpha its last fade left.
    if (_cgroup) _cgroup->SetAlpha(1);
    const float dx = offsetX > 0 ? LooksRandom().Range(-offsetX, offsetX) : 0.0f;
    // The callbacks hold a reference instead of the bare pointer, because the label may be
    // destroyed before a tween ends.
    engine::Ref<FloatingText> self(this);
    engine::TweenAnchorPos(rt, {start.x + dx, start.y + offset}, duration).SetEase(engine::Ease::OutBack).OnComplete([self] {
        FloatingText* label = self.Get();
        if (!label) return;
        auto done = [self] {
            FloatingText* l = self.Get();
            if (!l) return;
            if (l->onFinished) l->onFinished(l);
            else engine::Destroy(l->gameObject());
        };
        // Without a canvas group there is nothing to fade, so the label finishes as soon as it has
        // risen.
        if (engine::CanvasGroup* group = label->_cgroup.Get())
            engine::TweenAlpha(group, 0.0f, 0.3).SetEase(engine::Ease::InCirc).OnComplete(done);
        else done();
    });
}

void ClickWave::StopWave() {
    if (!_started) return;
    StopCoroutine(waveAnimRoutine);
    if (rect) engine::KillTweens(rect->transform());
    if (image) engine::KillTweens(image.Get());
}

void ClickWave::Reset() {
    if (rect) rect->transform()->SetLocalScale(glm::vec3(0.0f));
    if (image) image->SetColor(engine::Colors::White);
}

void ClickWave::SetAnim(glm::vec2 screenPos) {
    // The old tweens go before the reset; otherwise they would keep writing over the cleared scale
    // and colour.
    StopWave();
    Reset();
    const float factor = parentCanvas ? parentCanvas->scaleFactor() : 1.0f;
    // On a screen 1600 pixels high with a scale factor of 0.8, the point (360, 800) becomes (450,
    // 1000).
    if (rect) rect->SetAnchoredPosition({screenPos.x / factor, screenPos.y / static_cast<float>(engine::Screen::height()) * 2000.0f});
    _started = true;
    waveAnimRoutine = StartCoroutine(WaveRoutine());
}

engine::Routine ClickWave::WaveRoutine() {
    if (rect) engine::TweenScale(rect->transform(), 1.0f, scaleAnimDuration).SetEase(engine::Ease::OutSine);
    // With 0.3 s for the ring, the fade starts at 0.06 s and ends at 0.24 s, before the ring is
    // fully grown.
    co_await engine::WaitForSeconds(scaleAnimDuration * 0.2);
    if (image) engine::TweenAlpha(image.Get(), 0.0f, scaleAnimDuration * 0.6);
    co_await engine::WaitForSeconds(scaleAnimDuration * 0.8);
}

}  // namespace screens
