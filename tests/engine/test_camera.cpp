/*
 * Checks how a camera maps between world, viewport and screen space, how the main camera is
 * chosen, and how virtual cameras drive it. Each test builds game objects inside an engine owned
 * by the fixture and compares results with positions worked out by hand. The conversion tests
 * query the camera directly, while the virtual camera tests must step the engine before the main
 * camera's transform reflects a change. Screen size is static state shared between tests, so the
 * fixture resets it on both sides of each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// The tolerance is absolute and per component, so the default 0.001 applies equally to world units
// and to pixel coordinates as large as 1920.
void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

class CameraTest : public ::testing::Test {
protected:
    CameraTest() { Screen::Reset(); }  // 1080 x 1920
    ~CameraTest() override { Screen::Reset(); }

    // The tag decides whether Camera::main() can return this camera; pass another tag for one that
    // must be passed over. Tests hold the returned pointer without deleting it and destroy objects
    // through the engine.
    Camera* MakeCamera(const glm::vec3& pos, bool ortho, const char* tag = Camera::kMainCameraTag) {
        GameObject* go = GameObject::Create("camera");
        go->SetTag(tag);
        go->transform()->SetPosition(pos);
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = ortho;
        return cam;
    }

    // Built before the constructor body and destroyed after the destructor body, so it already
    // exists when CameraRigTest creates objects in its own constructor.
    Engine engine;
};

TEST_F(CameraTest, OrthographicConversionsRoundTrip) {
    Camera* cam = MakeCamera({0, 0, -10}, true);
    cam->orthographicSize = 5;
    EXPECT_EQ(cam->pixelWidth(), 1080);
    EXPECT_EQ(cam->pixelHeight(), 1920);
    EXPECT_NEAR(cam->aspect(), 1080.0f / 1920.0f, 1e-6f);

    // Screen z is the distance along the view, not world z: a point at z = 0 seen from z = -10
    // gives 10.
    ExpectVec(cam->WorldToScreenPoint({0, 0, 0}), {540, 960, 10});
    // Five units up is the top edge; the half-width is 5 x aspect = 2.8125 units.
    ExpectVec(cam->WorldToScreenPoint({2.8125f, 5, 3}), {1080, 1920, 13});
    ExpectVec(cam->WorldToViewportPoint({-2.8125f, -5, 0}), {0, 0, 10});
    const glm::vec3 p(1.3f, -2.2f, 4);
    ExpectVec(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p);
    // Viewport y = 1 is the top edge, 5 units up, and depth 7 from z = -10 lands at z = -3.
    ExpectVec(cam->ViewportToWorldPoint({0.5f, 1, 7}), {0, 5, -3});

    // Rays go straight ahead from the near plane.
    const Ray ray = cam->ScreenPointToRay({1080, 960, 0});
    ExpectVec(ray.direction, {0, 0, 1});
    ExpectVec(ray.origin, {2.8125f, 0, -10 + cam->nearClipPlane});

    // Turned to look down, screen up is world +z.
    cam->transform()->SetEulerAngles({90, 0, 0});
    // The camera looks along -y from height 10, so the ground is at depth 10, and z = 5 equals the
    // orthographic size and falls on the top edge.
    cam->transform()->SetPosition({0, 10, 0});
    ExpectVec(cam->WorldToScreenPoint({0, 0, 5}), {540, 1920, 10});
}

TEST_F(CameraTest, PerspectiveProjectionRaysAndTheRendererMatrices) {
    Camera* cam = MakeCamera({0, 0, 0}, false);
    cam->fieldOfView = 90;  // half-height equals depth
    // At depth 10 the visible height is 20, so y = 5 lies a quarter of it above the middle: 0.5 +
    // 5 / 20 = 0.75, or pixel 1440 of 1920.
    ExpectVec(cam->WorldToViewportPoint({0, 5, 10}), {0.5f, 0.75f, 10});
    ExpectVec(cam->WorldToScreenPoint({0, 5, 10}), {540, 1440, 10});
    const glm::vec3 p(-3, 2, 25);
    const glm::vec3 s = cam->WorldToScreenPoint(p);
    ExpectVec(cam->ScreenToWorldPoint(s), p);

    // The ray through a point's screen position passes through the point.
    const Ray ray = cam->ScreenPointToRay(s);
    // Projecting onto the ray gives the distance to the closest point on it, which equals p only
    // if the ray really passes through p.
    const float along = glm::dot(p - ray.origin, ray.direction);
    ExpectVec(ray.GetPoint(along), p);

    // The matrices agree with the conversions.
    cam->transform()->SetEulerAngles({10, 30, 0});
    cam->transform()->SetPosition({1, 2, 3});
    const glm::vec3 q(4, 1, 20);
    const glm::vec4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() * glm::vec4(q, 1);
    const glm::vec3 v = cam->WorldToViewportPoint(q);
    // Clip coordinates divided by w run from -1 to 1, and adding 1 and halving brings them to the
    // viewport's 0 to 1. For a perspective camera w itself is the view depth.
    EXPECT_NEAR((clip.x / clip.w + 1) / 2, v.x, 1e-4f);
    EXPECT_NEAR((clip.y / clip.w + 1) / 2, v.y, 1e-4f);
    EXPECT_NEAR(clip.w, v.z, 1e-3f);
}

TEST_F(CameraTest, PixelSizeFollowsTheScreenAndTheCamerasRect) {
    Camera* cam = MakeCamera({0, 0, -10}, true);
    Screen::SetResolution(800, 600);
    cam->rect = ScreenRect{0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->pixelWidth(), 400);
    EXPECT_EQ(cam->pixelHeight(), 600);
    // The rect covers pixels 400 to 800 across, so the viewport's middle is 400 + 0.5 * 400 = 600
    // on the screen.
    ExpectVec(cam->ViewportToScreenPoint({0.5f, 0.5f, 1}), {600, 300, 1});
    ExpectVec(cam->ScreenToViewportPoint({400, 600, 2}), {0, 1, 2});
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Camera* other = MakeCamera({0, 0, 0}, true, "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({0, 0, 0}, true);
    Camera* b = MakeCamera({0, 0, 0}, true);
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    // With a disabled and b destroyed, the untagged camera is the only enabled one left, and it
    // must not stand in as main.
    engine.DestroyImmediate(b->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::main(), a);
    EXPECT_EQ(Camera::allCameras().size(), 2u);
    (void)other;
}

TEST_F(CameraTest, ScreenRaysHitWhatIsDrawnThere) {
    Camera* cam = MakeCamera({0, 5, -20}, true);
    GameObject* box = GameObject::Create("station");
    box->transform()->SetPosition({1, 6, 0});
    box->AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(cam->WorldToScreenPoint({1.2f, 6.3f, 0})), hit, 1000));
    EXPECT_EQ(hit.collider->gameObject(), box);
    // This point is 1.2 units from the box's center in x, against 0.2 for the hit above, so the
    // parallel ray passes beside the box.
    EXPECT_FALSE(Physics::Raycast(cam->ScreenPointToRay(cam->WorldToScreenPoint({2.2f, 6.3f, 0})), hit, 1000));
}

class CameraRigTest : public CameraTest {
protected:
    CameraRigTest() {
        cam = MakeCamera({0, 0, 0}, true);
        target = GameObject::Create("follow")->transform();
        GameObject* go = GameObject::Create("vcam");
        vcam = go->AddComponent<VirtualCamera>();
        framing = go->AddComponent<CameraFraming>();
        vcam->SetFollow(target);
        vcam->lens.orthographicSize = 7;
        framing->cameraDistance = 16;
    }
    // Each step is 0.02 s, so 50 frames make one second, which the damping figures rely on.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.02);
    }
    Camera* cam;
    Transform* target;
    VirtualCamera* vcam;
    CameraFraming* framing;
};

TEST_F(CameraRigTest, TheLiveVirtualCameraPlacesTheMainCameraBehindItsTarget) {
    target->SetPosition({2, 3, 0});
    Frames(1);
    EXPECT_TRUE(vcam->IsLive());
    ExpectVec(cam->transform()->position(), {2, 3, -16});
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7);

    // Damping 0 on every axis sticks to the target.
    framing->xDamping = framing->yDamping = framing->zDamping = 0;
    target->SetPosition({-1, 8, 0});
    Frames(1);
    ExpectVec(cam->transform()->position(), {-1, 8, -16});

    // Damping 1 s on y closes 99% of the gap in one second; x without damping is there at once.
    framing->yDamping = 1;
    target->SetPosition({4, 18, 0});
    Frames(1);
    EXPECT_NEAR(cam->transform()->position().x, 4, 1e-4f);
    // One frame leaves 10 * 0.01^0.02, about 9.12, of the 10 unit gap; after 50 frames 0.1 is
    // left.
    EXPECT_GT(18 - cam->transform()->position().y, 9.0f);
    Frames(49);
    EXPECT_NEAR(cam->transform()->position().y, 18 - 0.1f, 1e-3f);

    // The camera distance moves the camera along the view.
    framing->cameraDistance = 8;
    framing->zDamping = 0;
    Frames(1);
    EXPECT_NEAR(cam->transform()->position().z, -8, 1e-4f);
}

TEST_F(CameraRigTest, HigherPriorityOrTheLatestEnabledWinsAndStartsOnItsTarget) {
    target->SetPosition({0, 0, 0});
    Frames(1);
    GameObject* go = GameObject::Create("checkout");
    go->transform()->SetEulerAngles({90, 0, 0});  // looks down
    auto* other = go->AddComponent<VirtualCamera>();
    auto* otherFraming = go->AddComponent<CameraFraming>();
    otherFraming->cameraDistance = 5;
    Transform* spot = GameObject::Create("spot")->transform();
    spot->SetPosition({10, 0, 10});
    other->SetFollow(spot);
    Frames(1);
    EXPECT_TRUE(other->IsLive());                          // same priority, enabled later
    ExpectVec(cam->transform()->position(), {10, 5, 10});  // no easing on going live
    ExpectVec(cam->transform()->forward(), {0, -1, 0});

    // A priority of 5 loses to the one vcam has by default, so control goes back although other
    // was enabled later.
    other->priority = 5;
    Frames(1);
    EXPECT_TRUE(vcam->IsLive());
    ExpectVec(cam->transform()->position(), {0, 0, -16});
    engine.DestroyImmediate(vcam->gameObject());
    Frames(1);
    // Low priority does not rule a camera out: with its rival destroyed, other goes live again.
    EXPECT_TRUE(other->IsLive());
}

}  // namespace
