#pragma once
// A camera renders the scene from its transform, looking along its forward (+Z) axis with +Y up.
// Screen points are in pixels from the bottom-left corner of the screen, with z the distance in
// front of the camera; viewport points are 0..1 across the camera's part of the screen.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Screen.h"
#include "engine/physics/Geometry.h"

namespace engine {

class Camera final : public Behaviour {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // Every enabled camera on an active object, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;              // cameras draw in order of depth
    ScreenRect rect{0, 0, 1, 1};  // the camera's part of the screen, in viewport units

    // The camera's part of the screen in pixels.
    ScreenRect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    // Rays start on the near plane: through the point from the eye (perspective) or straight
    // ahead (orthographic).
    Ray ScreenPointToRay(const glm::vec3& screen) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const;

    // For renderers: world to camera space (left-handed, +Z ahead) and camera space to clip space
    // (depth -1 at the near plane, +1 at the far plane).
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
