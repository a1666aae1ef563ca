/*
 * Each public function pairs a getter with a setter for one value and hands both to a tween. The
 * rectangle functions go through RectTween and the alpha and fill ones through OwnTween; these two
 * differ only in the target they pass on to ComponentTween, which builds the bound tween.
 * TweenColor builds its tween directly.
 */
#include "engine/ui/UITweens.h"

#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Tweens one value of a component through two plain functions of it; the setter only runs while
// the component lives (the link). `Get` and `Set` are captureless lambdas taking the component.
template <class C, class T, class Get, class Set>
Tween ComponentTween(C* c, const void* target, T end, double duration, Get, Set) {
    if (!c) return {};
    // Get and Set are recreated from their types at each call, so the tween stores no callable of
    // its own, just the component pointer. A lambda with captures would not compile here.
    return TweenBound<T>(
               c, [](const void* o) -> T { return Get{}(*static_cast<const C*>(o)); },
               [](void* o, T v) { Set{}(*static_cast<C*>(o), v); }, end, duration)
        .SetTarget(target)
        .SetLink(c);
}

// Rectangle values target the element's transform.
template <class T, class Get, class Set>
Tween RectTween(RectTransform* rt, T end, double duration, Get get, Set set) {
    // Checked here as well as in ComponentTween, because rt->transform() is evaluated before that
    // call.
    if (!rt) return {};
    return ComponentTween(rt, rt->transform(), end, duration, get, set);
}

template <class C, class T, class Get, class Set>
Tween OwnTween(C* c, T end, double duration, Get get, Set set) {
    return ComponentTween(c, c, end, duration, get, set);
}

}  // namespace

// Writes both axes at every step, so it overrides an X or Y tween running on the same element.
Tween TweenAnchorPos(RectTransform* rt, glm::vec2 end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.anchoredPosition(); },
        [](RectTransform& r, glm::vec2 v) { r.SetAnchoredPosition(v); });
}

Tween TweenAnchorPosX(RectTransform* rt, float end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.anchoredPosition().x; },
        [](RectTransform& r, float v) {
            // The other axis is read afresh at each write, so X and Y tweens can run together.
            // From (10, 40), a step to 25 writes (25, 40).
            r.SetAnchoredPosition({v, r.anchoredPosition().y});
        });
}

Tween TweenAnchorPosY(RectTransform* rt, float end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.anchoredPosition().y; },
        [](RectTransform& r, float v) {
            r.SetAnchoredPosition({r.anchoredPosition().x, v});
        });
}

Tween TweenSizeDelta(RectTransform* rt, glm::vec2 end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.sizeDelta(); }, [](RectTransform& r, glm::vec2 v) { r.SetSizeDelta(v); });
}

// Colours are seldom tweened: a getter / setter pair, which keeps the bound tweens' slots small.
Tween TweenColor(Graphic* graphic, Color end, double duration) {
    if (!graphic) return {};
    // Both lambdas hold a bare pointer; the link stops them from writing to a destroyed graphic.
    return To([graphic] { return graphic->color(); }, [graphic](Color v) { graphic->SetColor(v); }, end, duration).SetTarget(graphic).SetLink(graphic);
}

Tween TweenAlpha(Graphic* graphic, float endAlpha, double duration) {
    return OwnTween(
        graphic, endAlpha, duration, [](const Graphic& g) { return g.alpha(); }, [](Graphic& g, float v) { g.SetAlpha(v); });
}

Tween TweenAlpha(CanvasGroup* group, float endAlpha, double duration) {
    return OwnTween(
        group, endAlpha, duration, [](const CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float v) { g.SetAlpha(v); });
}

Tween TweenFillAmount(Image* image, float end, double duration) {
    return OwnTween(
        image, end, duration, [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.SetFillAmount(v); });
}

}  // namespace engine
