/*
 * Converts points between world, viewport and screen space, builds the matrices for renderers, and
 * keeps the list of enabled cameras that main() searches. World conversions pass through camera
 * space, and the screen versions are composed from the viewport ones. Nothing is cached:
 * pixelRect() reads the screen size on each call, and aspect() and the projection follow from it.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Built on first use, so it exists whenever a camera first registers. The pointers are not owned,
// so a camera has to leave through OnDisable before it is destroyed.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// In perspective the height grows with depth: 60 degrees at z = 10 gives 10 * tan(30°), about
// 5.77. A negative z gives a negative height.
float HalfHeightAt(const Camera& c, float z) {
    return c.orthographic ? c.orthographicSize : z * std::tan(c.fieldOfView * 0.5f * kDegToRad);
}
}  // namespace

Camera* Camera::main() {
    for (Camera* c : Registry())
        if (c->CompareTag(kMainCameraTag) && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

void Camera::OnEnable() {
    auto& r = Registry();
    // The check keeps a repeated OnEnable from listing the camera twice.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Camera::OnDisable() { std::erase(Registry(), this); }

// A rect of {0.5, 0, 0.5, 1} on a 1920x1080 screen gives {960, 0, 960, 1080}.
ScreenRect Camera::pixelRect() const {
    const auto w = static_cast<float>(Screen::width());
    const auto h = static_cast<float>(Screen::height());
    return ScreenRect{rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// Rounded, and at least 1 even when the rect is empty.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(pixelRect().width))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(pixelRect().height))); }

float Camera::aspect() const {
    const ScreenRect r = pixelRect();
    // An empty rect falls back to a square view instead of dividing by zero.
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const Transform* t = transform();
    const glm::vec3 c = glm::inverse(t->rotation()) * (world - t->position());
    float z = c.z;
    // Keeps the perspective divide away from zero while preserving the side of the camera the
    // point is on. The returned z is still the unadjusted depth.
    if (!orthographic && std::abs(z) < 1e-7f) z = z < 0 ? -1e-7f : 1e-7f;
    const float halfH = orthographic ? orthographicSize : HalfHeightAt(*this, z);
    const float halfW = halfH * aspect();
    const float nx = halfW != 0 ? c.x / halfW : 0.0f;
    const float ny = halfH != 0 ? c.y / halfH : 0.0f;
    // Maps -1..1 to 0..1. In perspective, points behind the camera come out mirrored with a
    // negative z, so callers should check z.
    return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, c.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
    const Transform* t = transform();
    const float halfH = HalfHeightAt(*this, v.z);
    const float halfW = halfH * aspect();
    // Inverse of the mapping above, with v.z as the depth. In perspective a depth of 0 collapses
    // every viewport point onto the camera position.
    const glm::vec3 c((v.x * 2 - 1) * halfW, (v.y * 2 - 1) * halfH, v.z);
    return t->position() + t->rotation() * c;
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
    const ScreenRect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
    const ScreenRect r = pixelRect();
    return {r.width != 0 ? (s.x - r.x) / r.width : 0.0f, r.height != 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
    const glm::vec3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(onNear, transform()->forward());
    // Needs a nonzero nearClipPlane, since at 0 the near point and the eye coincide and leave no
    // direction.
    return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Built from position and rotation only, so the object's scale does not distort the view.
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        const float s = orthographicSize;
        // With size 5 and aspect 2 the view is 20 units wide and 10 high.
        return glm::orthoLH_NO(-s * a, s * a, -s, s, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(fieldOfView * kDegToRad, a, nearClipPlane, farClipPlane);
}

}  // namespace engine
