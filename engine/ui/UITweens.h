#pragma once
// Tweens of interface values. Rectangle tweens target the element's Transform, like its scale and
// rotation tweens, so that killing the tweens of that transform stops every motion of the
// element; colour, alpha and fill tweens target their component. All are linked to the object
// they write into and end quietly when it is destroyed. A null element gives an inactive handle.
#include <glm/vec2.hpp>

#include "engine/Color.h"
#include "engine/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

Tween TweenAnchorPos(RectTransform* rt, glm::vec2 end, double duration);
Tween TweenAnchorPosX(RectTransform* rt, float end, double duration);
Tween TweenAnchorPosY(RectTransform* rt, float end, double duration);
Tween TweenSizeDelta(RectTransform* rt, glm::vec2 end, double duration);

Tween TweenColor(Graphic* graphic, Color end, double duration);
Tween TweenAlpha(Graphic* graphic, float endAlpha, double duration);
Tween TweenAlpha(CanvasGroup* group, float endAlpha, double duration);
Tween TweenFillAmount(Image* image, float end, double duration);

}  // namespace engine
