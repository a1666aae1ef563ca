#pragma once
// Camera rig: virtual cameras describe where the real camera should be; in the late step of every
// frame the live one (highest priority, the latest enabled among equals) places the main camera
// and sets its lens. A virtual camera with a framing component follows its target from
// `cameraDistance` behind it along its own forward axis, easing towards it with per-axis damping
// (camera axes: x right, y up, z along the view).
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Engine.h"

namespace engine {

class Camera;
class CameraFraming;
class Transform;

struct LensSettings {
    float orthographicSize = 5;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
};

class VirtualCamera final : public Behaviour {
public:
    LensSettings lens;
    int priority = 10;

    Transform* Follow() const { return follow_.Get(); }
    void SetFollow(Transform* target) { follow_ = target; }
    // The framing component on the same object, or null.
    CameraFraming* GetFraming() const;
    // This is the virtual camera that drives the main camera.
    bool IsLive() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CameraRig;
    Ref<Transform> follow_;
    std::uint64_t enabledOrder_ = 0;
};

// Follows the virtual camera's target at a distance. Damping is in seconds: the time the camera
// takes to close all but 1% of a gap on that axis; 0 sticks to the target.
class CameraFraming final : public Component {
public:
    float cameraDistance = 10;
    float xDamping = 1;
    float yDamping = 1;
    float zDamping = 1;

    // The next update places the camera on the target without easing.
    void Snap() { hasState_ = false; }

private:
    friend class CameraRig;
    bool hasState_ = false;
};

class CameraRig final : public EngineSystem {
public:
    // The current engine's rig (installed on first use).
    static CameraRig& Get();

    VirtualCamera* Live() const;
    // Moves the live virtual camera by `deltaTime` and applies it to `camera`. The late step calls
    // it for the main camera with the frame's scaled time.
    void Apply(Camera& camera, float deltaTime);

    void LateStep() override;
    void Add(VirtualCamera* v);
    void Remove(VirtualCamera* v);

private:
    std::vector<VirtualCamera*> cameras_;
    std::uint64_t nextOrder_ = 0;
    VirtualCamera* lastLive_ = nullptr;
};

}  // namespace engine
