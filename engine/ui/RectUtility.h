#pragma once
// Screen points and interface rectangles. Without a ray these work on overlay canvases, whose
// world space is screen pixels: the point is looked at straight along +z. With a ray (from a
// camera, for world-space canvases) the ray is met with the rectangle's plane.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Camera;
class RectTransform;

// Where a ray meets the plane of `rect`, in the rectangle's local space (its pivot at the
// origin). False when the ray runs along the plane or the plane lies behind it; `distance` is
// how far along the ray the plane is.
bool RayToLocalPointInRectangle(const RectTransform& rect, const glm::vec3& origin, const glm::vec3& direction, glm::vec2& localPoint,
                                float* distance = nullptr);

// The screen point in the local space of `rect` on an overlay canvas. Returns false only when the
// rectangle is turned edge-on to the screen.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& localPoint);

// The same through `camera`'s screen ray (a world-space canvas); a null camera means overlay.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, const Camera* camera, glm::vec2& localPoint);

// True when the screen point lies within the rectangle (edges included); a null camera means
// an overlay canvas.
bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint, const Camera* camera = nullptr);

}  // namespace engine
