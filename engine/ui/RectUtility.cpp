/*
 * Turns screen points and rays into points in a rectangle's local space by meeting a ray with the
 * rectangle's plane. Each query ends in RayToLocalPointInRectangle: the overlay form feeds it a
 * ray along +z, the camera form the camera's screen ray. The containment test then checks the
 * local point against the edges, which a hit on the plane alone leaves open.
 */
#include "engine/ui/RectUtility.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Overlay rays start well in front of anything an interface would hold.
constexpr float kOverlayRayStart = -100000.0f;
}  // namespace

bool RayToLocalPointInRectangle(const RectTransform& rect, const glm::vec3& origin, const glm::vec3& direction, glm::vec2& localPoint,
                                float* distance) {
    const Transform* t = rect.transform();
    // A rectangle shrunk to nothing (a popup at scale 0) covers no point.
    const glm::vec3 scale = t->lossyScale();
    if (std::abs(scale.x) < 1e-9f || std::abs(scale.y) < 1e-9f) return false;
    const glm::vec3 planePoint = t->position();
    const glm::vec3 normal = t->rotation() * glm::vec3(0, 0, 1);
    const float along = glm::dot(normal, direction);
    if (std::abs(along) < 1e-7f) return false;
    // Measured in lengths of `direction`: a plane at z = 0 met along {0, 0, 1} from z = -100000
    // gives 100000. The outputs are written only after the last test, so a false return leaves
    // them as they were.
    const float enter = glm::dot(normal, planePoint - origin) / along;
    if (enter < 0) return false;
    const glm::vec3 local = t->InverseTransformPoint(origin + direction * enter);
    localPoint = {local.x, local.y};
    if (distance) *distance = enter;
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& localPoint) {
    return RayToLocalPointInRectangle(rect, {screenPoint.x, screenPoint.y, kOverlayRayStart}, {0, 0, 1}, localPoint);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, const Camera* camera, glm::vec2& localPoint) {
    if (!camera) return ScreenPointToLocalPointInRectangle(rect, screenPoint, localPoint);
    const Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    return RayToLocalPointInRectangle(rect, ray.origin, ray.direction, localPoint);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint, const Camera* camera) {
    glm::vec2 local;
    // `local` has no value until the conversion succeeds, so the conversion must come first.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

}  // namespace engine
