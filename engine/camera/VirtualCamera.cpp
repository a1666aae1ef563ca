/*
 * Chooses which virtual camera drives the main camera and moves that camera towards its target.
 * Virtual cameras join and leave the rig as they are enabled and disabled. Each late step picks
 * the live one, eases its own transform if it has framing and a target, then copies pose and lens
 * to the real camera.
 */
#include "engine/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"
#include "engine/camera/Camera.h"

namespace engine {
namespace {
// Share of a gap closed in `dt` seconds with damping `d`: 99% of it after d seconds.
float Closed(float d, float dt) {
    // Tested before dt, so an undamped axis sticks to the target even when no time passes.
    if (d <= 0) return 1;
    if (dt <= 0) return 0;
    // With d = 1 and dt = 0.5 this closes 90%. A second such step leaves 1%, the same as one full
    // second, so easing does not depend on frame rate.
    return 1.0f - std::pow(0.01f, dt / d);
}
}  // namespace

CameraFraming* VirtualCamera::GetFraming() const { return GetComponent<CameraFraming>(); }

bool VirtualCamera::IsLive() const {
    // Looks the rig up without installing one, so a query has no side effect.
    Engine* e = Engine::CurrentOrNull();
    CameraRig* rig = e ? e->GetSystem<CameraRig>() : nullptr;
    return rig && rig->Live() == this;
}

void VirtualCamera::OnEnable() { CameraRig::Get().Add(this); }

void VirtualCamera::OnDisable() {
    // Avoids Get(), which would install a rig or need a current engine during teardown.
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* rig = e->GetSystem<CameraRig>()) rig->Remove(this);
}

CameraRig& CameraRig::Get() {
    Engine& e = Engine::Current();
    if (auto* rig = e.GetSystem<CameraRig>()) return *rig;
    return e.EmplaceSystem<CameraRig>();
}

void CameraRig::Add(VirtualCamera* v) {
    // Renewed on every enable, so a camera that is enabled again wins ties.
    v->enabledOrder_ = ++nextOrder_;
    if (std::find(cameras_.begin(), cameras_.end(), v) == cameras_.end()) cameras_.push_back(v);
}

void CameraRig::Remove(VirtualCamera* v) {
    std::erase(cameras_, v);
    // Drops the pointer, and makes the camera start on its target if it goes live again.
    if (lastLive_ == v) lastLive_ = nullptr;
}

VirtualCamera* CameraRig::Live() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : cameras_) {
        if (!v->IsActiveAndEnabled()) continue;
        if (!best || v->priority > best->priority || (v->priority == best->priority && v->enabledOrder_ > best->enabledOrder_)) best = v;
    }
    return best;
}

void CameraRig::Apply(Camera& camera, float deltaTime) {
    VirtualCamera* live = Live();
    if (!live) return;
    Transform* pose = live->transform();
    CameraFraming* framing = live->GetFraming();
    Transform* target = live->Follow();
    if (framing && target) {
        const glm::quat r = pose->rotation();
        // With distance 10, no rotation and a target at the origin, this is (0, 0, -10).
        const glm::vec3 desired = target->position() - r * glm::vec3(0, 0, framing->cameraDistance);
        // A camera that just went live starts on its target.
        if (!framing->hasState_ || lastLive_ != live) {
            pose->SetPosition(desired);
            framing->hasState_ = true;
        } else {
            // The gap is turned into camera axes so that each damping acts on its own axis, then
            // the step is turned back to world space.
            const glm::vec3 gap = glm::inverse(r) * (desired - pose->position());
            const glm::vec3 step(gap.x * Closed(framing->xDamping, deltaTime), gap.y * Closed(framing->yDamping, deltaTime),
                                 gap.z * Closed(framing->zDamping, deltaTime));
            pose->SetPosition(pose->position() + r * step);
        }
    }
    // Recorded even without framing, so a later switch back to a framed camera counts as going
    // live.
    lastLive_ = live;
    Transform* ct = camera.transform();
    ct->SetPosition(pose->position());
    ct->SetRotation(pose->rotation());
    // Overwrites the camera's own lens fields on each call, so lasting changes belong in the
    // virtual camera's lens.
    camera.orthographicSize = live->lens.orthographicSize;
    camera.fieldOfView = live->lens.fieldOfView;
    camera.nearClipPlane = live->lens.nearClipPlane;
    camera.farClipPlane = live->lens.farClipPlane;
}

void CameraRig::LateStep() {
    if (Camera* cam = Camera::main()) Apply(*cam, static_cast<float>(Engine::Current().time().deltaTime));
}

}  // namespace engine
