#pragma once
// Tweens of a transform's position, scale and rotation. Each targets its Transform (so that
// KillTweens(transform) and IsTweening(transform) find it) and is linked to it: it ends quietly
// when the transform's object is destroyed. A null transform gives an inactive handle.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "engine/Tween.h"

namespace engine {

class Transform;

Tween TweenPosition(Transform* t, glm::vec3 end, double duration);
Tween TweenPositionX(Transform* t, float end, double duration);
Tween TweenPositionY(Transform* t, float end, double duration);
Tween TweenPositionZ(Transform* t, float end, double duration);
Tween TweenLocalPosition(Transform* t, glm::vec3 end, double duration);
Tween TweenLocalPositionX(Transform* t, float end, double duration);
Tween TweenLocalPositionY(Transform* t, float end, double duration);
Tween TweenLocalPositionZ(Transform* t, float end, double duration);
Tween TweenScale(Transform* t, glm::vec3 end, double duration);  // local scale
Tween TweenScale(Transform* t, float end, double duration);      // uniform local scale
Tween TweenScaleX(Transform* t, float end, double duration);
Tween TweenScaleY(Transform* t, float end, double duration);
Tween TweenScaleZ(Transform* t, float end, double duration);
Tween TweenRotation(Transform* t, glm::quat end, double duration);
Tween TweenLocalRotation(Transform* t, glm::quat end, double duration);
// Euler angles in degrees (Transform::Euler), reached along the shorter arc.
Tween TweenRotationEuler(Transform* t, glm::vec3 eulerDegrees, double duration);
Tween TweenLocalRotationEuler(Transform* t, glm::vec3 eulerDegrees, double duration);
// Turns the transform so that it faces `worldPoint`; with `verticalAxisOnly` it turns about the
// world up axis only (as if the point were at its own height). The end rotation is fixed now.
Tween TweenLookAt(Transform* t, glm::vec3 worldPoint, double duration, bool verticalAxisOnly = false);

}  // namespace engine
