/*
 * Checks collision layers, ray and sphere queries, trigger calls and rigid bodies through a real
 * engine, with no mocks. A test places colliders with the fixture's helpers, then either queries
 * the world directly or runs fixed steps and compares what the logging behaviours recorded.
 * Queries see the scene as it stands, while new trigger contacts and body motion appear only after
 * a step, so a test has to step between moving an object and reading a log. The sizes and
 * positions are chosen so that each expected distance or count can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

// Counts trigger calls, as "enter:<other name>" / "exit:<other name>".
class TriggerLog : public Behaviour {
public:
    std::vector<std::string> calls;
    // Enters minus exits, deliberately not clamped: a lost exit leaves it too high and a doubled
    // one pulls it too low.
    int inside = 0;
    // Nothing is filtered here, so other triggers are counted like solids; two overlapping zones
    // each count the other.
    void OnTriggerEnter(Collider* other) override {
        ++inside;
        calls.push_back("enter:" + other->GetName());
    }
    void OnTriggerExit(Collider* other) override {
        --inside;
        calls.push_back("exit:" + other->GetName());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Layer names are static, not part of the engine member, so a name defined by one test would
    // still be there in the next. The destructor also runs when an ASSERT leaves the test early.
    ~PhysicsTest() override { LayerMask::ResetLayers(); }

    // The size is the full edge length and the position is the centre: size 2 at z = 6 puts the
    // near face at z = 5.
    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1), int layer = 0, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return go;
    }
    GameObject* Sphere(const std::string& name, glm::vec3 pos, float radius, int layer = 0, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* c = go->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        c->SetIsTrigger(trigger);
        return go;
    }
    // A fixed step is 0.02 s, so each call to Step carries one of them and 50 make one simulated
    // second.
    void FixedSteps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.02);
    }

    Engine engine;
};

TEST_F(PhysicsTest, LayersByNameAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    const int grid = LayerMask::NameToLayer("GridObject");
    const int collectible = LayerMask::NameToLayer("Collectible");
    for (const char* name : {"GridObject", "Collectible", "Cell", "Slot", "RaycastPlane"}) {
        const int layer = LayerMask::NameToLayer(name);
        ASSERT_GE(layer, 0) << name;
        EXPECT_EQ(LayerMask::LayerToName(layer), name);
    }
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);

    // An unknown name has layer -1, which cannot be shifted into a bit, so GetMask must leave it
    // out and keep the names it knows.
    const LayerMask both = LayerMask::GetMask({"GridObject", "Collectible", "NoSuchLayer"});
    EXPECT_EQ(both.value, (1u << grid) | (1u << collectible));
    EXPECT_TRUE(both.Contains(grid));
    EXPECT_FALSE(both.Contains(0));
    // 40 lies beyond the 32 layer bits; Contains has to answer false instead of shifting by it.
    EXPECT_FALSE(both.Contains(40));
    EXPECT_EQ(LayerMask::GetMask("NoSuchLayer"), LayerMask::Nothing());

    LayerMask::DefineLayer(20, "Actors");
    EXPECT_EQ(LayerMask::NameToLayer("Actors"), 20);
    LayerMask::ResetLayers();
    EXPECT_EQ(LayerMask::NameToLayer("Actors"), -1);
}

TEST_F(PhysicsTest, RaycastReturnsTheNearestHitOnTheMaskWithinTheDistance) {
    const int grid = LayerMask::NameToLayer("GridObject");
    const int collectible = LayerMask::NameToLayer("Collectible");
    // The farther box is created first, so a raycast that returned the first collider it met would
    // fail here.
    Box("far", {0, 0, 10}, glm::vec3(2), grid);
    Box("near", {0, 0, 6}, glm::vec3(2), grid);
    Sphere("tip", {0, 0, 3}, 0.5f, collectible, /*trigger=*/true);
    Box("other layer", {0, 0, 2}, glm::vec3(1), 0);
    // The ray starts at z = -1, so each distance is one more than the z of the point hit: the near
    // face at z = 5 gives 6, and the tip's surface at z = 3 - 0.5 = 2.5 gives 3.5.
    const Ray ray({0, 0, -1}, {0, 0, 1});
    const LayerMask gridMask = LayerMask::GetMask("GridObject");

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit, 1000, gridMask, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->GetName(), "near");
    EXPECT_FLOAT_EQ(hit.distance, 6.0f);  // the face at z = 5
    EXPECT_NEAR(hit.point.z, 5.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(hit.transform(), hit.collider->transform());

    EXPECT_FALSE(Physics::Raycast(ray, hit, 5.9f, gridMask));  // short of the near face
    EXPECT_TRUE(Physics::Raycast(ray, hit, 6.0f, gridMask));   // exactly on it

    // Trigger volumes: seen with Collide, skipped with Ignore, and UseGlobal follows the switch.
    const LayerMask tipMask = LayerMask::GetMask("Collectible");
    ASSERT_TRUE(Physics::Raycast(ray, hit, 1000, tipMask, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->GetName(), "tip");
    EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 1000, tipMask, QueryTriggerInteraction::Ignore));
    EXPECT_TRUE(Physics::Raycast(ray, hit, 1000, tipMask));
    // From here on, a query that names no trigger mode skips triggers; the RaycastAll below still
    // sees the tip because it asks for Collide itself.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 1000, tipMask));

    // Everything: the unmasked box in front wins.
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider->GetName(), "other layer");

    // Hits come back by distance (3.5, 6, 10), not in the order the colliders were created, and
    // the box on layer 0 is left out by the mask.
    const auto all = Physics::RaycastAll(ray, 1000, gridMask | tipMask, QueryTriggerInteraction::Collide);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->GetName(), "tip");
    EXPECT_EQ(all[1].collider->GetName(), "near");
    EXPECT_EQ(all[2].collider->GetName(), "far");
}

TEST_F(PhysicsTest, RaycastFollowsTransformsAndSkipsWhatIsOffOrGone) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({0, 0, 10});
    parent->transform()->SetLocalScale(glm::vec3(2));
    GameObject* child = GameObject::Create("child", parent->transform());
    child->transform()->SetLocalEulerAngles({0, 45, 0});
    auto* box = child->AddComponent<BoxCollider>();  // a unit cube scaled to 2, turned 45 degrees

    const Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    // The cube's edge of 2 has a half diagonal of sqrt(2), so the corner facing the ray is at z =
    // 10 - 1.414 = 8.586. Missing the parent's scale or the child's turn would give another
    // distance.
    EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(2.0f), 1e-4f);  // the turned cube's corner
    EXPECT_EQ(hit.collider, box);

    // A ray that starts inside the box does not hit it.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 10}, {0, 0, 1}), hit));
    // Nor does one pointing away.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), hit));

    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    box->SetEnabled(true);
    // Only the parent is switched off; the collider below it must drop out of queries and come
    // back with it.
    parent->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    parent->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(ray, hit));
    engine.Destroy(child);
    EXPECT_TRUE(Physics::Raycast(ray, hit));  // until the end of the frame
    engine.Step(0.02);
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    // The collider has to be gone from the world's own list, not merely skipped by queries.
    EXPECT_EQ(Physics::World().ColliderCount(), 0u);
}

TEST_F(PhysicsTest, OverlapSphereFillsTheCallersBufferUpToItsSize) {
    const int collectible = LayerMask::NameToLayer("Collectible");
    Sphere("tip a", {0.2f, 0, 0}, 0.1f, collectible, true);
    Sphere("tip b", {0, 0, 0.3f}, 0.1f, collectible, true);
    // The box's bottom face is at y = 0.3 - 0.05 = 0.25, exactly the query radius, so touching
    // counts as overlapping.
    Box("tip c", {0, 0.25f + 0.05f, 0}, glm::vec3(0.1f), collectible, true);  // touching the sphere's top
    Sphere("too far", {0, 0, 1}, 0.1f, collectible, true);
    Sphere("other layer", {0, 0, 0}, 0.1f, 0, false);

    const LayerMask tips = LayerMask::GetMask("Collectible");
    std::array<Collider*, 5> buffer{};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.25f, buffer, tips, QueryTriggerInteraction::Collide), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) names.push_back(buffer[static_cast<std::size_t>(i)]->GetName());
    // Sorted so that the test does not depend on the order in which the query fills the buffer.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"tip a", "tip b", "tip c"}));

    std::array<Collider*, 2> small{};
    // Three colliders match, but the result is the number written, so a caller can loop up to it
    // without leaving the buffer.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.25f, small, tips, QueryTriggerInteraction::Collide), 2);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.25f, buffer, tips, QueryTriggerInteraction::Ignore), 0);
    // With default arguments all layers and triggers count: the three tips and the solid sphere on
    // layer 0.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.25f).size(), 4u);
    // A radius of zero tests a point; z = 1.05 lies inside the "too far" sphere, which spans 0.9
    // to 1.1.
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 1.05f}, 0.0f));
    EXPECT_FALSE(Physics::CheckSphere({5, 5, 5}, 1.0f));
}

TEST_F(PhysicsTest, WalkingThroughATriggerGivesOneEnterAndOneExitToBothSides) {
    GameObject* elevator = Box("elevator", {0, 0, 0}, {2, 3, 2}, 0, /*trigger=*/true);
    auto* elevatorLog = elevator->AddComponent<TriggerLog>();
    GameObject* actor = Sphere("actor", {-5, 0, 0}, 0.3f);
    auto* actorLog = actor->AddComponent<TriggerLog>();

    // The zone's half width of 1 plus the radius of 0.3 makes them overlap while x is between
    // about -1.3 and 1.3, some 26 steps in a row, which must still give a single enter. Neither
    // object has a Rigidbody; moving the transform is enough.
    for (int i = 0; i <= 100; ++i) {
        actor->transform()->SetPosition({-5.0f + 0.1f * static_cast<float>(i), 0, 0});
        FixedSteps(1);
        if (i == 50) {
            EXPECT_EQ(elevatorLog->inside, 1);
            // One pair is one contact, although both sides are told of it.
            EXPECT_EQ(Physics::World().ContactCount(), 1u);
        }
    }
    EXPECT_EQ(elevatorLog->calls, (std::vector<std::string>{"enter:actor", "exit:actor"}));
    EXPECT_EQ(actorLog->calls, (std::vector<std::string>{"enter:elevator", "exit:elevator"}));
}

TEST_F(PhysicsTest, TwoActorsInsideKeepTheCountUntilTheLastLeaves) {
    auto* log = Box("elevator", {0, 0, 0}, {2, 3, 2}, 0, true)->AddComponent<TriggerLog>();
    GameObject* a = Sphere("a", {0, 0, 0}, 0.3f);
    GameObject* b = Sphere("b", {0.5f, 0, 0}, 0.3f);
    FixedSteps(1);
    EXPECT_EQ(log->inside, 2);
    a->transform()->SetPosition({10, 0, 0});
    FixedSteps(1);
    EXPECT_EQ(log->inside, 1);
    FixedSteps(5);  // standing still changes nothing
    EXPECT_EQ(log->inside, 1);
    b->transform()->SetPosition({-10, 0, 0});
    FixedSteps(1);
    EXPECT_EQ(log->inside, 0);
    EXPECT_EQ(log->calls.size(), 4u);
}

TEST_F(PhysicsTest, ACollidersEndInsideATriggerIsAnExitForTheOtherSide) {
    auto* log = Box("elevator", {0, 0, 0}, {2, 3, 2}, 0, true)->AddComponent<TriggerLog>();
    GameObject* a = Sphere("a", {0, 0, 0}, 0.3f);
    GameObject* b = Sphere("b", {0, 0, 0.5f}, 0.3f);
    GameObject* c = Sphere("c", {0, 0, -0.5f}, 0.3f);
    auto* cLog = c->AddComponent<TriggerLog>();
    FixedSteps(1);
    ASSERT_EQ(log->inside, 3);

    engine.Destroy(a);  // destroyed inside
    FixedSteps(1);
    EXPECT_EQ(log->inside, 2);
    b->GetComponent<Collider>()->SetEnabled(false);  // collider switched off inside
    // Switching a collider off sends the exit at once, with no step between; switching it on again
    // needs a step before the enter.
    EXPECT_EQ(log->inside, 1);
    b->GetComponent<Collider>()->SetEnabled(true);
    FixedSteps(1);
    EXPECT_EQ(log->inside, 2);  // back on: a fresh enter
    c->SetActive(false);        // deactivated inside: the elevator hears, c's own behaviour does not
    EXPECT_EQ(log->inside, 1);
    EXPECT_EQ(cLog->calls, (std::vector<std::string>{"enter:elevator"}));
}

// Destroys its own object on the first enter, the way a pick-up vanishes when touched.
class VanishOnEnter : public Behaviour {
public:
    // The object dies inside the callback, while the step is still reporting contacts, so the
    // pairs not yet reported may name a collider that is gone.
    void OnTriggerEnter(Collider*) override { DestroyImmediate(gameObject()); }
};

TEST_F(PhysicsTest, ObjectsDestroyedByTheirOwnEnterEndTheirOtherContactsCleanly) {
    auto* zoneA = Box("zone a", {0, 0, 0}, glm::vec3(2), 0, true)->AddComponent<TriggerLog>();
    auto* zoneB = Box("zone b", {0.5f, 0, 0}, glm::vec3(2), 0, true)->AddComponent<TriggerLog>();
    Sphere("pickup", {0.2f, 0, 0}, 0.2f)->AddComponent<VanishOnEnter>();
    FixedSteps(1);
    // The pick-up vanished at its first enter: a zone that heard it enter heard it leave, the
    // other never heard of it, and each zone counts only the other zone.
    EXPECT_EQ(zoneA->inside, 1);
    EXPECT_EQ(zoneB->inside, 1);
    EXPECT_EQ(std::count(zoneA->calls.begin(), zoneA->calls.end(), "enter:pickup"), 1);
    EXPECT_EQ(std::count(zoneA->calls.begin(), zoneA->calls.end(), "exit:pickup"), 1);
    // An exact list: zone b gets neither an enter nor an exit for the pick-up, because an exit
    // without its enter would drive a count below zero.
    EXPECT_EQ(zoneB->calls, (std::vector<std::string>{"enter:zone a"}));
    FixedSteps(2);
    EXPECT_EQ(Physics::World().ContactCount(), 1u);
}

// Contacts are counted per pair of colliders, not per object, so one neighbour can enter twice.
// "solid" and "zone" are about 1.08 apart with radii summing to 1, so they do not touch and zone's
// count comes from the actor alone.
TEST_F(PhysicsTest, TriggerPairsNeedATriggerAndTwoObjects) {
    GameObject* actor = Sphere("actor", {0, 0, 0}, 0.5f);
    actor->AddComponent<BoxCollider>()->SetIsTrigger(true);  // its own trigger overlaps its own sphere
    auto* actorLog = actor->AddComponent<TriggerLog>();
    Sphere("solid", {-0.9f, 0, 0}, 0.5f);  // two solids touching: nothing
    auto* zoneLog = Sphere("zone", {0, 0.6f, 0}, 0.5f, 0, true)->AddComponent<TriggerLog>();
    FixedSteps(2);
    // The actor's trigger touches "solid" and "zone"; its sphere touches "zone" as well.
    EXPECT_EQ(actorLog->inside, 3);
    EXPECT_EQ(zoneLog->inside, 2);
    for (const std::string& call : actorLog->calls) EXPECT_NE(call, "enter:actor");
}

TEST_F(PhysicsTest, RotatedBoxesAndFacesOverlapOnlyWhenTheyTouch) {
    auto* log = Box("zone", {0, 0, 0}, glm::vec3(1), 0, true)->AddComponent<TriggerLog>();
    GameObject* turned = Box("turned", {1.6f, 0, 0}, glm::vec3(1));
    turned->transform()->SetEulerAngles({0, 45, 0});
    FixedSteps(1);
    // Its corner reaches 1.6 - 0.707 = 0.89 > 0.5: apart, though the boxes around them overlap.
    EXPECT_EQ(log->inside, 0);
    turned->transform()->SetPosition({1.15f, 0, 0});  // corner at 0.44: inside
    FixedSteps(1);
    EXPECT_EQ(log->inside, 1);

    // A single face (two triangles) standing at x = -0.4.
    auto quad = std::make_shared<Mesh>();
    // The corners lie at y and z = ±1, all outside the unit zone, so the overlap has to be found
    // from the triangles' surfaces and not from their vertices.
    quad->vertices = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    quad->triangles = {0, 1, 2, 0, 2, 3};
    GameObject* wall = GameObject::Create("wall");
    wall->transform()->SetPosition({-0.4f, 0, 0});
    wall->AddComponent<MeshCollider>()->SetSharedMesh(quad);
    FixedSteps(1);
    EXPECT_EQ(log->inside, 2);
    wall->transform()->SetPosition({-0.6f, 0, 0});
    FixedSteps(1);
    EXPECT_EQ(log->inside, 1);

    // Faces are hit from both sides.
    RaycastHit hit;
    // At y = z = 0.5 the ray meets the diagonal shared by both triangles, so it must not slip
    // between them. The normal points back towards the ray's origin, hence -1 here and +1 from the
    // other side below.
    ASSERT_TRUE(Physics::Raycast(Ray({-3, 0.5f, 0.5f}, {1, 0, 0}), hit, 10, LayerMask::Everything(), QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->GetName(), "wall");
    EXPECT_NEAR(hit.distance, 2.4f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    wall->transform()->SetPosition({-3, 0, 0});
    ASSERT_TRUE(Physics::Raycast(Ray({-0.6f, 0.5f, 0.5f}, {-1, 0, 0}), hit, 10));
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-5f);
    EXPECT_TRUE(Physics::CheckSphere({-3.2f, 0, 0}, 0.25f));
}

TEST_F(PhysicsTest, RigidBodiesFallSpinAndCanComeAndGoAtRunTime) {
    GameObject* item = GameObject::Create("item");
    item->transform()->SetPosition({0, 10, 0});
    item->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.2f));
    auto* body = item->AddComponent<Rigidbody>();
    EXPECT_EQ(Physics::World().BodyCount(), 1u);

    // A velocity change shows at once; gravity adds on every fixed step.
    body->AddForce({1, 2, 0}, ForceMode::VelocityChange);
    EXPECT_EQ(body->velocity(), glm::vec3(1, 2, 0));
    FixedSteps(50);  // one second
    EXPECT_NEAR(body->velocity().y, 2.0f - 9.81f, 1e-3f);
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f);
    // Semi-implicit Euler over 50 steps: y = 10 + 2 - g * dt^2 * (1 + ... + 50).
    EXPECT_NEAR(item->transform()->position().y, 10.0f + 2.0f - 9.81f * 0.0004f * 1275.0f, 1e-3f);
    EXPECT_NEAR(item->transform()->position().x, 1.0f, 1e-4f);

    // A relative torque turns about the body's own axis: turned 90 degrees about y, its x axis is
    // the world's -z.
    body->SetVelocity(glm::vec3(0));
    // Without gravity, the torque is the only thing acting on the body in the next step.
    body->useGravity = false;
    item->transform()->SetRotation(Transform::Euler({0, 90, 0}));
    // Unlike a velocity change, a plain torque is applied by the following step, so the angular
    // velocity is read after it.
    body->AddRelativeTorque({0.0001f, 0, 0});
    FixedSteps(1);
    const glm::vec3 w = body->angularVelocity();
    EXPECT_GT(glm::length(w), 0.0f);
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
    EXPECT_LT(w.z, 0.0f);
    // The change of 1000 is cut to maxAngularVelocity at once, before any step runs.
    body->AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(body->angularVelocity()), body->maxAngularVelocity, 1e-4f);

    // Destroyed, the body stops moving the object; a new one can be added later.
    const glm::vec3 before = item->transform()->position();
    body->SetVelocity({0, 0, 5});
    // Destruction waits for the end of the frame, so the first of the three steps still moves the
    // item by 5 * 0.02 = 0.1. The body pointer must not be used after that step.
    engine.Destroy(body);
    FixedSteps(3);
    EXPECT_EQ(item->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(Physics::World().BodyCount(), 0u);
    EXPECT_NEAR(item->transform()->position().z, before.z + 0.1f, 1e-4f);  // moved in the first step only
    auto* again = item->AddComponent<Rigidbody>();
    // A kinematic body takes neither gravity nor forces, so the position is compared exactly,
    // without a tolerance.
    again->isKinematic = true;
    again->AddForce({0, 100, 0});
    const glm::vec3 parked = item->transform()->position();
    FixedSteps(5);
    EXPECT_EQ(item->transform()->position(), parked);
}

}  // namespace
