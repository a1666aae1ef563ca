#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// World placement composed from the local values alone, with the same products as the transform
// uses, so a transform that kept a stale world value after some change differs bit for bit.
glm::mat4 Fresh(const Transform* t) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                            glm::scale(glm::mat4(1.0f), t->localScale());
    return t->parent() ? Fresh(t->parent()) * local : local;
}
glm::mat4 FreshInverse(const Transform* t) {
    const glm::vec3 s = t->localScale();
    const glm::mat4 local = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / s.x, 1.0f / s.y, 1.0f / s.z)) *
                            glm::mat4_cast(glm::conjugate(t->localRotation())) * glm::translate(glm::mat4(1.0f), -t->localPosition());
    return t->parent() ? local * FreshInverse(t->parent()) : local;
}
glm::quat FreshRotation(const Transform* t) { return t->parent() ? FreshRotation(t->parent()) * t->localRotation() : t->localRotation(); }

TEST(TransformCacheTest, WorldValuesFollowEveryKindOfChangeAnywhereAbove) {
    Engine engine;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> scale(0.25f, 2.0f);
    std::vector<Transform*> all;
    for (int i = 0; i < 24; ++i) {
        Transform* parent = all.empty() || i % 5 == 0 ? nullptr : all[rng() % all.size()];
        all.push_back(GameObject::Create("t", parent)->transform());
    }
    for (int step = 0; step < 3000; ++step) {
        Transform* t = all[rng() % all.size()];
        const glm::vec3 v(coord(rng), coord(rng), coord(rng));
        switch (rng() % 10) {
            case 0: t->SetLocalPosition(v); break;
            case 1: t->SetLocalRotation(Transform::Euler({angle(rng), angle(rng), angle(rng)})); break;
            case 2: t->SetLocalScale({scale(rng), scale(rng), scale(rng)}); break;
            case 3: t->SetPosition(v); break;
            case 4: {
                // The parent's inverse rotation is kept between calls: it must follow the parent.
                const glm::quat q = Transform::Euler({0, angle(rng), 0});
                t->SetRotation(q);
                const glm::quat want = t->parent() ? glm::normalize(glm::inverse(FreshRotation(t->parent())) * q) : glm::normalize(q);
                ASSERT_EQ(t->localRotation(), want) << "step " << step;
                break;
            }
            case 5: t->SetLocalEulerAngles({angle(rng), 0, 0}); break;
            case 6: t->Rotate({0, 1, 0}, angle(rng), step % 2 ? Space::Self : Space::World); break;
            case 7: t->Translate(v, step % 2 ? Space::Self : Space::World); break;
            case 8: {
                Transform* p = all[rng() % all.size()];
                t->SetParent(p == t ? nullptr : p, step % 2 == 0);
                break;
            }
            default: t->SetParent(nullptr, step % 3 == 0); break;
        }
        // Read a few world values now and then, so that caches fill between changes.
        Transform* probe = all[rng() % all.size()];
        ASSERT_EQ(probe->localToWorldMatrix(), Fresh(probe)) << "step " << step;
        ASSERT_EQ(probe->rotation(), FreshRotation(probe)) << "step " << step;
        ASSERT_EQ(probe->worldToLocalMatrix(), FreshInverse(probe)) << "step " << step;
        ASSERT_EQ(probe->InverseTransformDirection(v), glm::inverse(FreshRotation(probe)) * v) << "step " << step;
    }
    for (Transform* t : all) {
        EXPECT_EQ(t->localToWorldMatrix(), Fresh(t));
        EXPECT_EQ(t->rotation(), FreshRotation(t));
        EXPECT_EQ(t->worldToLocalMatrix(), FreshInverse(t));
        const glm::vec4 local(t->localPosition(), 1.0f);
        EXPECT_EQ(t->position(), t->parent() ? glm::vec3(Fresh(t->parent()) * local) : t->localPosition());
        const glm::vec3 back = t->InverseTransformPoint(t->TransformPoint({1, 2, 3}));
        EXPECT_NEAR(glm::distance(back, glm::vec3(1, 2, 3)), 0.0f, 1e-2f);
    }
}

// The world matrix as the plain 4x4 product of the parent's (made the same way) and the local one.
glm::mat4 FullProduct(const Transform* t) {
    const glm::mat3 r = glm::mat3_cast(t->localRotation());
    const glm::vec3 s = t->localScale();
    const glm::mat4 local(glm::vec4(r[0] * s.x, 0.0f), glm::vec4(r[1] * s.y, 0.0f), glm::vec4(r[2] * s.z, 0.0f),
                          glm::vec4(t->localPosition(), 1.0f));
    return t->parent() ? FullProduct(t->parent()) * local : local;
}

// Bit for bit, signs of zeros and not-a-numbers included: positions below zero and signed zeros
// (whose products with a basis column's zero are -0 and +0), huge, tiny, denormal and infinite
// values, zero and negative scales, under chains of one to three parents.
TEST(TransformCacheTest, TheWorldMatrixHasTheBitsOfTheFullProduct) {
    Engine engine;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> plain(-50.0f, 50.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e-30f, 3e30f, -3e30f, 1e-40f, -1e-40f, inf, -inf};
    auto pick = [&] { return rng() % 3 ? plain(rng) : special[rng() % std::size(special)]; };
    auto vec = [&] { return glm::vec3(pick(), pick(), pick()); };
    for (int round = 0; round < 400; ++round) {
        Transform* t = nullptr;
        const int depth = 1 + static_cast<int>(rng() % 4);
        for (int d = 0; d < depth; ++d) {
            t = GameObject::Create("t", t)->transform();
            t->SetLocalPosition(vec());
            if (rng() % 3) t->SetLocalRotation(Transform::Euler({angle(rng), angle(rng), angle(rng)}));
            if (rng() % 2) t->SetLocalScale(vec());
        }
        for (int k = 0; k < 3; ++k) {
            const glm::mat4 got = t->localToWorldMatrix();
            const glm::mat4 want = FullProduct(t);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "round " << round;
            t->SetLocalPosition(vec());  // a move keeps the basis, which must still give the same bits
        }
        DestroyImmediate(t->root()->gameObject());
    }
}

// A world rotation set again and again, between changes of the parent, of the transform's own
// local values and of its place in the tree: each time the bits of the full computation.
TEST(TransformCacheTest, TheSameWorldRotationSetAgainGivesTheFullComputationsBits) {
    Engine engine;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    b->SetLocalRotation(Transform::Euler({0, 90, 0}));
    Transform* t = GameObject::Create("t", a)->transform();
    glm::quat q = Transform::Euler({0, 30, 0});
    for (int step = 0; step < 3000; ++step) {
        switch (rng() % 8) {
            case 0: q = Transform::Euler({angle(rng), angle(rng), 0}); break;
            case 1: t->parent() ? t->parent()->SetLocalRotation(Transform::Euler({0, angle(rng), 0})) : void(); break;
            case 2: t->parent() ? t->parent()->SetLocalPosition({coord(rng), 0, coord(rng)}) : void(); break;
            case 3: t->SetLocalRotation(Transform::Euler({angle(rng), 0, 0})); break;
            case 4: t->SetLocalEulerAngles({0, 0, angle(rng)}); break;
            case 5: t->SetParent(rng() % 3 == 0 ? nullptr : (rng() % 2 ? a : b), rng() % 2 == 0); break;
            default: break;  // the same rotation once more, nothing changed
        }
        t->SetRotation(q);
        const glm::quat want = t->parent() ? glm::normalize(glm::inverse(FreshRotation(t->parent())) * q) : glm::normalize(q);
        const glm::quat got = t->localRotation();
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "step " << step;
    }
}

// The subtree under t in depth-first child order: the order in which a change of t reaches it.
void PreOrder(Transform* t, std::vector<Transform*>& out) {
    out.push_back(t);
    for (int i = 0; i < t->childCount(); ++i) PreOrder(t->GetChild(i), out);
}

// Waiters armed here and there (each arming caches the placement up the chain, so parents see one
// child or several that cached), then one change somewhere: exactly the armed transforms at and
// below the change wake, in child order, whatever came, went or moved between.
TEST(TransformCacheTest, AChangeWakesEveryWaiterBelowItInChildOrder) {
    Engine engine;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::vector<Transform*> all;
    std::map<const Transform*, std::uint32_t> keys;
    std::uint32_t nextKey = 0;
    auto make = [&](Transform* parent) {
        Transform* t = GameObject::Create("t", parent)->transform();
        all.push_back(t);
        keys[t] = nextKey++;
    };
    for (int i = 0; i < 30; ++i) make(all.empty() || i % 6 == 0 ? nullptr : all[rng() % all.size()]);
    std::vector<std::uint32_t> woken;
    std::set<const Transform*> armed;
    for (int step = 0; step < 4000; ++step) {
        for (unsigned k = rng() % 3; k > 0; --k) {
            Transform* w = all[rng() % all.size()];
            w->SetWakeOnMove(&woken, keys[w]);
            armed.insert(w);
        }
        if (rng() % 2) (void)all[rng() % all.size()]->rotation();  // a cache that wakes nobody
        Transform* t = all[rng() % all.size()];
        std::vector<Transform*> reached;
        PreOrder(t, reached);
        bool moves = true;
        switch (rng() % 6) {
            case 0: t->SetLocalPosition({coord(rng), coord(rng), coord(rng)}); break;
            case 1: t->SetLocalRotation(Transform::Euler({0, angle(rng), 0})); break;
            case 2:
            case 3: {
                Transform* p = rng() % 4 ? all[rng() % all.size()] : nullptr;
                moves = p != t->parent() && !(p && p->IsChildOf(t));
                t->SetParent(p, step % 2 == 0);
                break;
            }
            default: {
                // Gone without a change: its waiters with it, and nobody else wakes.
                moves = false;
                for (Transform* r : reached) {
                    armed.erase(r);
                    keys.erase(r);
                    std::erase(all, r);
                }
                DestroyImmediate(t->gameObject());
                while (all.size() < 12) make(all.empty() || rng() % 4 == 0 ? nullptr : all[rng() % all.size()]);
                break;
            }
        }
        std::vector<std::uint32_t> want;
        if (moves)
            for (Transform* r : reached)
                if (armed.erase(r)) want.push_back(keys[r]);
        ASSERT_EQ(woken, want) << "step " << step;
        woken.clear();
    }
}

TEST(TransformCacheTest, ColliderUnderAMovedParentIsFoundWhereItIsNow) {
    Engine engine;
    GameObject* root = GameObject::Create("root");
    GameObject* box = GameObject::Create("box", root->transform());
    box->transform()->SetLocalPosition({0, 0, 1});
    box->AddComponent<BoxCollider>();
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 1}, 0.1f));
    root->transform()->SetPosition({10, 0, 0});
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 1}, 0.1f));
    EXPECT_TRUE(Physics::CheckSphere({10, 0, 1}, 0.1f));
    root->transform()->SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(Physics::CheckSphere({11, 0, 0}, 0.1f));
    GameObject* other = GameObject::Create("other");
    other->transform()->SetPosition({0, 5, 0});
    box->transform()->SetParent(other->transform(), false);
    EXPECT_TRUE(Physics::CheckSphere({0, 5, 1}, 0.1f));
}

}  // namespace
