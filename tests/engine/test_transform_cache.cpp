#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <random>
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
