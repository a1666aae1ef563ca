/*
 * Lets code written against the DO-prefixed names run on the current tween functions. A call
 * passes straight through to its Tween counterpart with its arguments in the same order, and the
 * Tween or count that comes back is returned untouched. No state is kept here, so timing, easing
 * and target handling are decided by the functions called.
 */
#pragma once
// The earlier names of the tween helpers (a two-letter prefix on every one), kept as one-line
// forwards for the tests and benchmarks that still use them. New code uses the names of
// engine/Tween.h, engine/TransformTweens.h and engine/ui/UITweens.h; this header goes once nothing
// includes it.
#include <functional>
#include <utility>

#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"

namespace engine {

// The Move names and the LocalMove names reach different families, TweenPosition and
// TweenLocalPosition, so a rename must keep the Local part.
inline Tween DOMove(Transform* t, glm::vec3 end, double duration) { return TweenPosition(t, end, duration); }
inline Tween DOMoveX(Transform* t, float end, double duration) { return TweenPositionX(t, end, duration); }
inline Tween DOMoveY(Transform* t, float end, double duration) { return TweenPositionY(t, end, duration); }
inline Tween DOMoveZ(Transform* t, float end, double duration) { return TweenPositionZ(t, end, duration); }
inline Tween DOLocalMove(Transform* t, glm::vec3 end, double duration) { return TweenLocalPosition(t, end, duration); }
inline Tween DOLocalMoveX(Transform* t, float end, double duration) { return TweenLocalPositionX(t, end, duration); }
inline Tween DOLocalMoveY(Transform* t, float end, double duration) { return TweenLocalPositionY(t, end, duration); }
inline Tween DOLocalMoveZ(Transform* t, float end, double duration) { return TweenLocalPositionZ(t, end, duration); }
inline Tween DOScale(Transform* t, glm::vec3 end, double duration) { return TweenScale(t, end, duration); }
// Overload for one float. A plain number such as DOScale(t, 2, 1) lands here, because glm::vec3
// does not convert implicitly from a scalar.
inline Tween DOScale(Transform* t, float end, double duration) { return TweenScale(t, end, duration); }
inline Tween DOScaleX(Transform* t, float end, double duration) { return TweenScaleX(t, end, duration); }
inline Tween DOScaleY(Transform* t, float end, double duration) { return TweenScaleY(t, end, duration); }
inline Tween DOScaleZ(Transform* t, float end, double duration) { return TweenScaleZ(t, end, duration); }
// Takes a quaternion, while DORotate below takes Euler angles in degrees and goes to a separate
// function.
inline Tween DORotateQuaternion(Transform* t, glm::quat end, double duration) { return TweenRotation(t, end, duration); }
inline Tween DOLocalRotateQuaternion(Transform* t, glm::quat end, double duration) { return TweenLocalRotation(t, end, duration); }
inline Tween DORotate(Transform* t, glm::vec3 eulerDegrees, double duration) { return TweenRotationEuler(t, eulerDegrees, duration); }
inline Tween DOLocalRotate(Transform* t, glm::vec3 eulerDegrees, double duration) { return TweenLocalRotationEuler(t, eulerDegrees, duration); }
// The default is repeated here and passed on explicitly, so a changed default in TweenLookAt would
// not reach callers of this name.
inline Tween DOLookAt(Transform* t, glm::vec3 worldPoint, double duration, bool verticalAxisOnly = false) { return TweenLookAt(t, worldPoint, duration, verticalAxisOnly); }
inline Tween DOAnchorPos(RectTransform* rt, glm::vec2 end, double duration) { return TweenAnchorPos(rt, end, duration); }
inline Tween DOAnchorPosX(RectTransform* rt, float end, double duration) { return TweenAnchorPosX(rt, end, duration); }
inline Tween DOAnchorPosY(RectTransform* rt, float end, double duration) { return TweenAnchorPosY(rt, end, duration); }
inline Tween DOSizeDelta(RectTransform* rt, glm::vec2 end, double duration) { return TweenSizeDelta(rt, end, duration); }
inline Tween DOColor(Graphic* graphic, Color end, double duration) { return TweenColor(graphic, end, duration); }
// Fade becomes Alpha in the current names. The pointer type picks between this overload and the
// CanvasGroup one, so a bare nullptr would be ambiguous.
inline Tween DOFade(Graphic* graphic, float endAlpha, double duration) { return TweenAlpha(graphic, endAlpha, duration); }
inline Tween DOFade(CanvasGroup* group, float endAlpha, double duration) { return TweenAlpha(group, endAlpha, duration); }
inline Tween DOFillAmount(Image* image, float end, double duration) { return TweenFillAmount(image, end, duration); }
// Takes no target object, unlike the tweens above. The setter arrives by value and is moved on,
// which saves a second copy of the std::function.
inline Tween DOValue(float from, float to, double duration, std::function<void(float)> setter) { return TweenValue(from, to, duration, std::move(setter)); }
// Only the address reaches KillTweens, since the type is lost in the conversion to const void*.
inline int DOKill(const void* target, bool complete = false) { return KillTweens(target, complete); }

}  // namespace engine
