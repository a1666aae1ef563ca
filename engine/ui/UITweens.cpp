#include "engine/ui/UITweens.h"

#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Tweens one rectangle value; the setter only runs while the element lives (the link).
template <class T, class Get, class Set>
Tween RectTween(RectTransform* rt, T end, double duration, Get get, Set set) {
    if (!rt) return {};
    return To([rt, get] { return get(*rt); }, [rt, set](T v) { set(*rt, v); }, end, duration).SetTarget(rt->transform()).SetLink(rt);
}

template <class C, class T, class Get, class Set>
Tween ComponentTween(C* c, T end, double duration, Get get, Set set) {
    if (!c) return {};
    return To([c, get] { return get(*c); }, [c, set](T v) { set(*c, v); }, end, duration).SetTarget(c).SetLink(c);
}

}  // namespace

Tween TweenAnchorPos(RectTransform* rt, glm::vec2 end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.anchoredPosition(); },
        [](RectTransform& r, glm::vec2 v) { r.SetAnchoredPosition(v); });
}

Tween TweenAnchorPosX(RectTransform* rt, float end, double duration) {
    return RectTween(
        rt, end, duration, [](const RectTransform& r) { return r.anchoredPosition().x; },
        [](RectTransform& r, float v) {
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

Tween TweenColor(Graphic* graphic, Color end, double duration) {
    return ComponentTween(
        graphic, end, duration, [](const Graphic& g) { return g.color(); }, [](Graphic& g, Color v) { g.SetColor(v); });
}

Tween TweenAlpha(Graphic* graphic, float endAlpha, double duration) {
    return ComponentTween(
        graphic, endAlpha, duration, [](const Graphic& g) { return g.alpha(); }, [](Graphic& g, float v) { g.SetAlpha(v); });
}

Tween TweenAlpha(CanvasGroup* group, float endAlpha, double duration) {
    return ComponentTween(
        group, endAlpha, duration, [](const CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float v) { g.SetAlpha(v); });
}

Tween TweenFillAmount(Image* image, float end, double duration) {
    return ComponentTween(
        image, end, duration, [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.SetFillAmount(v); });
}

}  // namespace engine
