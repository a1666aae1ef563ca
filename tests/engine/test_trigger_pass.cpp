#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"

using namespace engine;

namespace {

// Who heard that it touches which collider: enter adds, exit takes away.
using Heard = std::pair<const GameObject*, const Collider*>;
std::multiset<Heard>* g_heard = nullptr;
class PairLog : public Behaviour {
public:
    void OnTriggerEnter(Collider* other) override {
        if (g_heard) g_heard->insert({gameObject(), other});
    }
    void OnTriggerExit(Collider* other) override {
        if (!g_heard) return;  // the engine's teardown
        auto it = g_heard->find({gameObject(), other});
        ASSERT_NE(it, g_heard->end()) << "exit without an enter";
        g_heard->erase(it);
    }
};

// Every pair of the world tested against every other: what should be touching after a step.
std::multiset<Heard> Expected(const std::vector<Collider*>& colliders) {
    std::multiset<Heard> out;
    std::vector<physics::WorldShape> shapes(colliders.size());
    for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->ComputeWorldShape(shapes[i]);
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        const Collider* a = colliders[i];
        if (!a->enabled()) continue;
        for (std::size_t j = i + 1; j < colliders.size(); ++j) {
            const Collider* b = colliders[j];
            if (!b->enabled()) continue;
            if (!a->isTrigger() && !b->isTrigger()) continue;
            if (a->gameObject() == b->gameObject()) continue;
            const Rigidbody* ra = a->attachedRigidbody();
            if (ra && ra == b->attachedRigidbody()) continue;
            if (!physics::Overlap(shapes[i], shapes[j])) continue;
            out.insert({a->gameObject(), b});
            out.insert({b->gameObject(), a});
        }
    }
    return out;
}

// A small world of boxes and spheres in a few stacked groups, some under moving parents, that
// move, turn, grow, switch trigger flags, go off and on, and get bodies: after every fixed step
// the enters and exits heard so far must describe exactly the pairs that touch.
TEST(TriggerPassTest, EntersAndExitsMatchEveryPairTestedAgainstEveryOther) {
    std::multiset<Heard> heard;
    g_heard = &heard;
    Engine engine;
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<GameObject*> groups;
    for (int g = 0; g < 4; ++g) {
        groups.push_back(GameObject::Create("group"));
        groups.back()->transform()->SetPosition({0, 3.0f * static_cast<float>(g), 0});
    }
    std::vector<GameObject*> objects;
    std::vector<Collider*> colliders;
    for (int i = 0; i < 60; ++i) {
        GameObject* parent = groups[static_cast<std::size_t>(i) % groups.size()];
        GameObject* go = GameObject::Create("c", parent->transform());
        go->transform()->SetLocalPosition({uniform(0, 6), uniform(0, 2), uniform(0, 6)});
        go->AddComponent<PairLog>();
        Collider* c = nullptr;
        if (i % 3 == 0) {
            auto* s = go->AddComponent<SphereCollider>();
            s->SetRadius(uniform(0.2f, 0.8f));
            c = s;
        } else {
            auto* b = go->AddComponent<BoxCollider>();
            b->SetSize({uniform(0.3f, 1.5f), uniform(0.3f, 2.0f), uniform(0.3f, 1.5f)});
            c = b;
        }
        c->SetIsTrigger(i % 2 == 0);
        objects.push_back(go);
        colliders.push_back(c);
    }
    // A volume too big for the pass's cells, touching a part of the world.
    {
        GameObject* go = GameObject::Create("hall");
        go->transform()->SetPosition({-8, 4, 3});
        go->AddComponent<PairLog>();
        auto* hall = go->AddComponent<BoxCollider>();
        hall->SetSize({20, 12, 20});
        hall->SetIsTrigger(true);
        colliders.push_back(hall);
    }
    // Two colliders on one object never pair with each other.
    auto* second = objects[1]->AddComponent<SphereCollider>();
    second->SetIsTrigger(true);
    colliders.push_back(second);

    std::size_t peak = 0;
    for (int step = 0; step < 600; ++step) {
        const int changes = static_cast<int>(rng() % 6);
        for (int k = 0; k < changes; ++k) {
            const std::size_t i = rng() % objects.size();
            GameObject* go = objects[i];
            Transform* t = go->transform();
            switch (rng() % 9) {
                case 0:
                case 1:
                case 2: t->SetLocalPosition(t->localPosition() + glm::vec3(uniform(-0.4f, 0.4f), 0, uniform(-0.4f, 0.4f))); break;
                case 3:
                    // Now and then far out of the world as it was, and back.
                    // Those sent out gather in one place, so they touch one another there.
                    if (rng() % 4 == 0)
                        t->SetPosition(t->position().x > 30 ? glm::vec3(uniform(0, 6), t->position().y, uniform(0, 6))
                                                            : glm::vec3(70 + uniform(0, 1), uniform(-1, 1), uniform(0, 1)));
                    else t->Rotate({0, 1, 0}, uniform(0, 90));
                    break;
                case 4: colliders[i]->SetIsTrigger(!colliders[i]->isTrigger()); break;
                case 5: colliders[i]->SetEnabled(!colliders[i]->enabled()); break;
                case 6: colliders[rng() % colliders.size()]->SetEnabled(rng() % 2 == 0); break;
                case 7:
                    if (auto* b = dynamic_cast<BoxCollider*>(colliders[i])) b->SetSize(b->size() * uniform(0.7f, 1.4f));
                    else static_cast<SphereCollider*>(colliders[i])->SetCenter({0, uniform(-0.5f, 0.5f), 0});
                    break;
                default: {
                    // A body on a group makes its colliders one body: they stop pairing.
                    GameObject* group = groups[rng() % groups.size()];
                    if (auto* body = group->GetComponent<Rigidbody>()) DestroyImmediate(body);
                    else group->AddComponent<Rigidbody>()->isKinematic = true;
                    break;
                }
            }
        }
        // Whole groups move too, carrying their colliders with them.
        if (step % 7 == 0) {
            Transform* g = groups[rng() % groups.size()]->transform();
            g->SetPosition(g->position() + glm::vec3(uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f), 0));
        }
        engine.Step(0.02);
        ASSERT_EQ(heard, Expected(colliders)) << "after step " << step;
        peak = std::max(peak, heard.size());
    }
    // The world was busy enough to show something.
    EXPECT_GT(peak, 20u);
    g_heard = nullptr;
}

// Boxes that move past the part of the world the pass last laid out still meet there, the one
// reaching out of it included.
TEST(TriggerPassTest, CollidersMovedOutOfTheLaidOutWorldStillMeet) {
    std::multiset<Heard> heard;
    g_heard = &heard;
    {
        Engine engine;
        auto make = [](const char* name, glm::vec3 at, glm::vec3 size, bool trigger) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetPosition(at);
            go->AddComponent<PairLog>();
            auto* box = go->AddComponent<BoxCollider>();
            box->SetSize(size);
            box->SetIsTrigger(trigger);
            return box;
        };
        make("west", {0, 0, 0}, glm::vec3(1), false);
        make("east", {20, 0, 0}, glm::vec3(1), false);
        BoxCollider* reach = make("reach", {10, 0, 0}, {6, 1, 1}, false);
        BoxCollider* far = make("far", {10, 5, 0}, glm::vec3(1), true);
        engine.Step(0.02);
        EXPECT_TRUE(heard.empty());
        reach->transform()->SetPosition({21, 0, 0});  // from 18 to 24
        far->transform()->SetPosition({23.5f, 0, 0});
        engine.Step(0.02);
        EXPECT_EQ(heard, Expected({reach, far}));
        EXPECT_EQ(heard.size(), 2u);
    }
    g_heard = nullptr;
}

// Colliders share their object's transform: with several on one object, moving it moves them
// all, and taking some away (down to one or two) and bringing them back keeps every one followed.
TEST(TriggerPassTest, ManyCollidersOnOneObjectAllFollowItsMoves) {
    std::multiset<Heard> heard;
    g_heard = &heard;
    {
        Engine engine;
        GameObject* crowd = GameObject::Create("crowd");
        crowd->AddComponent<PairLog>();
        std::vector<Collider*> colliders;
        for (int k = 0; k < 5; ++k) {
            auto* box = crowd->AddComponent<BoxCollider>();
            box->SetCenter({2.0f * static_cast<float>(k), 0, 0});
            box->SetIsTrigger(true);
            colliders.push_back(box);
        }
        GameObject* probe = GameObject::Create("probe");
        probe->AddComponent<PairLog>();
        colliders.push_back(probe->AddComponent<BoxCollider>());
        std::size_t peak = 0;
        for (int step = 0; step < 160; ++step) {
            // Swings to and fro, so that every box passes the probe in every state below.
            crowd->transform()->SetPosition({-4.0f - 5.5f * std::sin(0.3f * static_cast<float>(step)), 0, 0});
            if (step == 20) colliders[1]->SetEnabled(false);
            if (step == 40) colliders[3]->SetEnabled(false);
            if (step == 60) colliders[0]->SetEnabled(false);  // two left
            if (step == 80) colliders[4]->SetEnabled(false);  // one left
            if (step == 100) colliders[1]->SetEnabled(true);
            if (step == 120) colliders[3]->SetEnabled(true);
            if (step == 140) colliders[4]->SetEnabled(true);  // four again
            engine.Step(0.02);
            ASSERT_EQ(heard, Expected(colliders)) << "after step " << step;
            peak = std::max(peak, heard.size());
        }
        EXPECT_GE(peak, 2u);
    }
    g_heard = nullptr;
}

// Queries look colliders up by layer and reuse the shapes the trigger pass measured: objects that
// change layer, move or change size, colliders switched off and on and new ones are seen at once,
// on every kind of mask.
TEST(PhysicsQueryTest, LayerMasksFollowLayerChangesAndCollidersComingAndGoing) {
    Engine engine;
    std::mt19937 rng(5);
    std::vector<Collider*> colliders;
    for (int i = 0; i < 40; ++i) {
        GameObject* go = GameObject::Create("c");
        go->transform()->SetPosition({static_cast<float>(i % 8), 0, static_cast<float>(i / 8)});
        go->SetLayer(static_cast<int>(rng() % 4));
        auto* box = go->AddComponent<BoxCollider>();
        box->SetIsTrigger(i % 3 == 0);
        colliders.push_back(box);
    }
    const LayerMask masks[] = {LayerMask::OfLayer(0), LayerMask::OfLayer(3), LayerMask(0b0110u), LayerMask::Everything(),
                               LayerMask::Nothing()};
    for (int round = 0; round < 300; ++round) {
        // The trigger pass measures shapes that queries may reuse while they hold.
        if (round % 3 == 0) engine.Step(0.02);
        Collider* c = colliders[rng() % colliders.size()];
        switch (rng() % 5) {
            case 4:
                if (auto* box = dynamic_cast<BoxCollider*>(c)) box->SetSize(glm::vec3(0.5f + 0.25f * static_cast<float>(rng() % 5)));
                else static_cast<SphereCollider*>(c)->SetRadius(0.2f + 0.1f * static_cast<float>(rng() % 5));
                break;
            case 0: c->gameObject()->SetLayer(static_cast<int>(rng() % 5)); break;
            case 1: c->SetEnabled(!c->enabled()); break;
            case 2: c->gameObject()->transform()->SetPosition({static_cast<float>(rng() % 8), 0, static_cast<float>(rng() % 5)}); break;
            default: {
                GameObject* go = GameObject::Create("new");
                go->SetLayer(static_cast<int>(rng() % 4));
                go->transform()->SetPosition({static_cast<float>(rng() % 8), 0, static_cast<float>(rng() % 5)});
                colliders.push_back(go->AddComponent<SphereCollider>());
                break;
            }
        }
        const glm::vec3 at(static_cast<float>(rng() % 8), 0, static_cast<float>(rng() % 5));
        for (const LayerMask mask : masks) {
            std::set<const Collider*> expected;
            const Collider* nearest = nullptr;
            float best = 1e9f;
            std::size_t hits = 0;
            const Ray ray(at + glm::vec3(0, 5, 0), {0, -1, 0});
            for (const Collider* k : colliders) {
                if (!k->enabled() || !mask.Contains(k->gameObject()->layer())) continue;
                if (glm::distance(k->ClosestPoint(at), at) <= 0.3f) expected.insert(k);
                RaycastHit h;
                if (!k->Raycast(ray, h, 100)) continue;
                ++hits;
                if (h.distance < best) {
                    best = h.distance;
                    nearest = k;
                }
            }
            std::vector<Collider*> buffer(64);
            const int n = Physics::OverlapSphereNonAlloc(at, 0.3f, buffer, mask, QueryTriggerInteraction::Collide);
            EXPECT_EQ(std::set<const Collider*>(buffer.begin(), buffer.begin() + n), expected) << "round " << round;
            RaycastHit hit;
            const bool any = Physics::Raycast(ray, hit, 100, mask, QueryTriggerInteraction::Collide);
            EXPECT_EQ(any, nearest != nullptr) << "round " << round;
            if (any && nearest) {
                EXPECT_FLOAT_EQ(hit.distance, best) << "round " << round;
            }
            EXPECT_EQ(Physics::RaycastAll(ray, 100, mask, QueryTriggerInteraction::Collide).size(), hits) << "round " << round;
        }
        // The lists by layer, kept up as colliders come and go, give what a rebuild gives, in the
        // same order (the order of query results, which callers may act on).
        std::vector<std::vector<Collider*>> kept;
        for (const LayerMask mask : masks) kept.push_back(Physics::OverlapSphere({4, 0, 2}, 20, mask, QueryTriggerInteraction::Collide));
        GameObject* anchor = colliders[0]->gameObject();
        const int layer = anchor->layer();
        anchor->SetLayer(layer + 1);  // a layer change of an object with a collider: the lists are made anew
        anchor->SetLayer(layer);
        for (std::size_t m = 0; m < std::size(masks); ++m)
            EXPECT_EQ(Physics::OverlapSphere({4, 0, 2}, 20, masks[m], QueryTriggerInteraction::Collide), kept[m]) << "round " << round;
    }
}

}  // namespace

namespace {

// A query stamp that holds while the query's answer changes would let a caller miss a collider;
// one that never holds would be of no use. Colliders on the watched layer and on another come,
// go, move (between passes too), change size and layer, at random; whenever the stamp holds,
// the answer holds.
TEST(PhysicsQueryTest, AQueryStampHoldsOnlyWhileTheAnswerCannotHaveChanged) {
    Engine engine;
    PhysicsWorld& world = Physics::World();
    std::mt19937 rng(11);
    const LayerMask watched = LayerMask::OfLayer(1);
    std::vector<SphereCollider*> colliders;
    auto make = [&](int layer) {
        GameObject* go = GameObject::Create("c");
        go->SetLayer(layer);
        go->transform()->SetPosition({static_cast<float>(rng() % 4), 0, 0});
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->SetRadius(0.3f);
        sphere->SetIsTrigger(true);
        colliders.push_back(sphere);
    };
    for (int i = 0; i < 12; ++i) make(i % 2);
    auto answer = [] { return Physics::OverlapSphere({1, 0, 0}, 0.5f, LayerMask::OfLayer(1), QueryTriggerInteraction::Collide); };

    // A still world keeps its stamp, and so do moves on other layers.
    engine.Step(0.02);
    const std::uint64_t still = world.QueryStamp(watched);
    engine.Step(0.02);
    engine.Step(0.02);
    for (SphereCollider* c : colliders)
        if (c->gameObject()->layer() == 0) c->transform()->SetPosition({9, 0, 0});
    engine.Step(0.02);
    EXPECT_EQ(world.QueryStamp(watched), still);

    std::uint64_t stamp = world.QueryStamp(watched);
    std::vector<Collider*> last = answer();
    int held = 0, answerChanged = 0;
    for (int round = 0; round < 400; ++round) {
        SphereCollider* c = colliders[rng() % colliders.size()];
        switch (rng() % 7) {
            case 0: c->transform()->SetPosition({static_cast<float>(rng() % 4), 0, 0}); break;
            case 1: c->SetEnabled(!c->enabled()); break;
            case 2: c->SetRadius(0.1f + 0.2f * static_cast<float>(rng() % 3)); break;
            case 3: c->gameObject()->SetLayer(static_cast<int>(rng() % 3)); break;
            case 4: make(static_cast<int>(rng() % 2)); break;
            default: break;  // nothing: only time passes
        }
        if (rng() % 2) engine.Step(0.02);
        const std::uint64_t now = world.QueryStamp(watched);
        const std::vector<Collider*> found = answer();
        if (found != last) ++answerChanged;
        if (now == stamp) {
            ++held;
            EXPECT_EQ(found, last) << "round " << round;
        }
        stamp = now;
        last = found;
    }
    // Both cases came up often enough to mean something.
    EXPECT_GT(held, 50);
    EXPECT_GT(answerChanged, 15);
}

}  // namespace

namespace {

// The rough box the pass goes by for boxes nobody hears holds the measured box, whatever the
// placement: turned, scaled unevenly or flat, mirrored, far from the origin, under parents.
TEST(PhysicsShapeTest, TheRoughBoxOfABoxColliderHoldsItsMeasuredBox) {
    Engine engine;
    std::mt19937 rng(3);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    GameObject* parent = GameObject::Create("parent");
    GameObject* go = GameObject::Create("box", parent->transform());
    auto* box = go->AddComponent<BoxCollider>();
    for (int round = 0; round < 2000; ++round) {
        parent->transform()->SetPosition({uniform(-500, 500), uniform(-50, 50), uniform(-500, 500)});
        parent->transform()->SetLocalRotation(Transform::Euler({uniform(0, 360), uniform(0, 360), uniform(0, 360)}));
        parent->transform()->SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)});
        go->transform()->SetLocalPosition({uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)});
        go->transform()->SetLocalRotation(Transform::Euler({uniform(0, 360), uniform(0, 360), uniform(0, 360)}));
        const float flat = round % 7 == 0 ? 0.0f : 1.0f;
        go->transform()->SetLocalScale({uniform(-3, 3), uniform(0.01f, 3) * flat, uniform(0.01f, 3)});
        box->SetCenter({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
        box->SetSize({uniform(0, 4), uniform(-2, 2), uniform(0.001f, 4)});
        physics::WorldShape shape;
        box->ComputeWorldShape(shape);
        glm::vec3 lo, hi;
        ASSERT_TRUE(box->RoughWorldBounds(go->transform()->localToWorldMatrix(), lo, hi));
        const glm::vec3 min = shape.aabb.min(), max = shape.aabb.max();
        for (int a = 0; a < 3; ++a) {
            ASSERT_LE(lo[a], min[a]) << "round " << round << " axis " << a;
            ASSERT_GE(hi[a], max[a]) << "round " << round << " axis " << a;
        }
        // Not much wider, or it would be of no use.
        EXPECT_LT(glm::length(hi - lo), glm::length(max - min) * 1.01f + 0.05f) << "round " << round;
    }
    // A placement that is not a number says nothing.
    glm::mat4 broken(1.0f);
    broken[3][0] = std::numeric_limits<float>::quiet_NaN();
    glm::vec3 lo, hi;
    EXPECT_FALSE(box->RoughWorldBounds(broken, lo, hi));
}

}  // namespace
