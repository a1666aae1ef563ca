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

Tween DOAnchorPos(RectTransform* rt, glm::vec2 end, double duration);
Tween DOAnchorPosX(RectTransform* rt, float end, double duration);
Tween DOAnchorPosY(RectTransform* rt, float end, double duration);
Tween DOSizeDelta(RectTransform* rt, glm::vec2 end, double duration);

Tween DOColor(Graphic* graphic, Color end, double duration);
Tween DOFade(Graphic* graphic, float endAlpha, double duration);
Tween DOFade(CanvasGroup* group, float endAlpha, double duration);
Tween DOFillAmount(Image* image, float end, double duration);

}  // namespace engine
