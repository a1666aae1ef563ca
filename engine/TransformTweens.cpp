/*
 * Starts tweens that move, scale or turn a Transform by handing each request to the current
 * engine's TweenManager. Whole vectors and rotations go through TransformTo, single components
 * through TransformAxisTo with axis 0, 1 or 2. Nothing is written to the transform here: the
 * manager reads the start value once any delay is over and writes the steps during its updates.
 */
#include "engine/TransformTweens.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace engine {
namespace {
TweenManager& Tweens() { return Engine::Current().tweens(); }
using C = TweenManager::TransformChannel;
}  // namespace

Tween TweenPosition(Transform* t, glm::vec3 end, double duration) { return Tweens().TransformTo(t, C::Position, end, duration); }
// A step reads the whole vector, replaces one component and writes it back, so tweens of X, Y and
// Z can run side by side.
Tween TweenPositionX(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::Position, 0, end, duration); }
Tween TweenPositionY(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::Position, 1, end, duration); }
Tween TweenPositionZ(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::Position, 2, end, duration); }
Tween TweenLocalPosition(Transform* t, glm::vec3 end, double duration) { return Tweens().TransformTo(t, C::LocalPosition, end, duration); }
Tween TweenLocalPositionX(Transform* t, float end, double duration) {
    return Tweens().TransformAxisTo(t, C::LocalPosition, 0, end, duration);
}
Tween TweenLocalPositionY(Transform* t, float end, double duration) {
    return Tweens().TransformAxisTo(t, C::LocalPosition, 1, end, duration);
}
Tween TweenLocalPositionZ(Transform* t, float end, double duration) {
    return Tweens().TransformAxisTo(t, C::LocalPosition, 2, end, duration);
}
Tween TweenScale(Transform* t, glm::vec3 end, double duration) { return Tweens().TransformTo(t, C::LocalScale, end, duration); }
// The number fills all three components: an end of 2 becomes (2, 2, 2).
Tween TweenScale(Transform* t, float end, double duration) { return Tweens().TransformTo(t, C::LocalScale, glm::vec3(end), duration); }
Tween TweenScaleX(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::LocalScale, 0, end, duration); }
Tween TweenScaleY(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::LocalScale, 1, end, duration); }
Tween TweenScaleZ(Transform* t, float end, double duration) { return Tweens().TransformAxisTo(t, C::LocalScale, 2, end, duration); }
Tween TweenRotation(Transform* t, glm::quat end, double duration) { return Tweens().TransformTo(t, C::Rotation, end, duration); }
Tween TweenLocalRotation(Transform* t, glm::quat end, double duration) { return Tweens().TransformTo(t, C::LocalRotation, end, duration); }
// The angles become a quaternion before the tween starts, so whole turns are lost: from no
// rotation, 350 degrees about Y turns 10 degrees backwards, and 360 does not turn at all.
Tween TweenRotationEuler(Transform* t, glm::vec3 eulerDegrees, double duration) {
    return Tweens().TransformTo(t, C::Rotation, Transform::Euler(eulerDegrees), duration);
}
Tween TweenLocalRotationEuler(Transform* t, glm::vec3 eulerDegrees, double duration) {
    return Tweens().TransformTo(t, C::LocalRotation, Transform::Euler(eulerDegrees), duration);
}

Tween TweenLookAt(Transform* t, glm::vec3 worldPoint, double duration, bool verticalAxisOnly) {
    // Checked here because the position is read below, before the manager could turn a null away.
    if (!t) return {};
    const glm::vec3 from = t->position();
    // Levels the direction: from (0, 1, 0) to (3, 5, 4) it becomes (3, 0, 4), normalized to (0.6,
    // 0, 0.8).
    if (verticalAxisOnly) worldPoint.y = from.y;
    glm::vec3 dir = worldPoint - from;
    glm::quat end = t->rotation();
    // Within a millionth of a unit there is no usable direction to normalize. The end then stays
    // the present rotation, and the tween still runs its duration and completes.
    if (glm::dot(dir, dir) >= 1e-12f) {
        dir = glm::normalize(dir);
        glm::vec3 up(0, 1, 0);
        // Straight up or down: any up that is not parallel will do (as Transform::LookAt does).
        if (glm::length(glm::cross(dir, up)) < 1e-6f) up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        end = glm::quatLookAtLH(dir, up);
    }
    return Tweens().TransformTo(t, C::Rotation, end, duration);
}

}  // namespace engine
