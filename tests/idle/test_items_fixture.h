/*
 * Gives each test a clean, repeatable world. The constructor resets the static pool, seeds the
 * random numbers, then hands the pool its configuration and installs the recorder; the test builds
 * products, takes items and advances time with Frames. The engine is a member, so it exists before
 * the constructor body runs and outlives the destructor body, which lets the pool be reset while
 * its objects' engine is still there.
 */
#pragma once
// A scene for goods items: an engine stepped with a fixed dt, a fresh item pool with a known
// stacking configuration (linear move, no arc, half-second flights), products whose goods templates
// are built here, and a recording stand-in for the physics of drops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "economy/ProductDefinition.h"
#include "idle/items/Item.h"
#include "idle/items/ItemPhysics.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackingConfig.h"

namespace items_test {

using idle::ProductDefinitionBasePtr;
using idle::ProductDefinitionSS;
using idle::items::Item;
using idle::items::ItemPool;

// Logs calls in order and moves nothing, so a dropped item flies only when a test installs other
// physics.
class RecordingPhysics final : public idle::items::ItemPhysics {
public:
    struct Launched {
        engine::GameObject* piece;
        glm::vec3 velocity;
        glm::vec3 torque;
    };
    std::vector<Launched> launches;
    std::vector<std::pair<engine::GameObject*, bool>> colliderSwitches;
    std::vector<engine::GameObject*> removedBodies;

    void SetColliderEnabled(engine::GameObject& piece, bool enabled) override { colliderSwitches.emplace_back(&piece, enabled); }
    void Launch(engine::GameObject& piece, glm::vec3 velocityChange, glm::vec3 relativeTorque) override {
        launches.push_back({&piece, velocityChange, relativeTorque});
    }
    void RemoveBody(engine::GameObject& piece) override { removedBodies.push_back(&piece); }
};

class ItemsTest : public ::testing::Test {
protected:
    static constexpr double kDt = 0.125;  // exact in binary, so flight frames are whole

    ItemsTest() {
        ItemPool::Reset();
        // A fixed seed makes random launches the same in every run.
        engine::Random::InitState(1234);
        config = std::make_shared<idle::items::StackingConfig>();
        // A flight takes 0.5 / 0.125 = 4 frames, and with the linear move curve it has covered
        // 0.75 of the way after three.
        config->AnimDuration = 0.5f;
        config->MaxElevation = 1.0f;
        config->MaxLean = 0.2f;
        config->MaxSpeed = 2.0f;
        config->MoveCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
        config->ElevationChange = engine::AnimationCurve::Constant(0, 1, 0);
        config->StackLeanCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
        // The pool shares this object, so a test can change config later and the next flight uses
        // the new values.
        ItemPool::SetStackingConfig(config);
        auto owned = std::make_unique<RecordingPhysics>();
        // The raw pointer must be taken before the move, which leaves owned empty.
        physics = owned.get();
        idle::items::ItemPhysics::Install(std::move(owned));
    }
    ~ItemsTest() override {
        ItemPool::Reset();
        idle::items::ItemPhysics::Install(nullptr);
    }

    // A product whose goods are `height` tall (footprint `width` square), with `pieces` child pieces.
    ProductDefinitionBasePtr Product(const std::string& id, float height = 0.2f, int pieces = 0, float width = 0.5f) {
        // Each call makes a separate definition, even for the same id. The pool looks products up
        // by pointer, so a test that needs two items of one product must keep the result and reuse
        // it.
        auto product = std::make_shared<ProductDefinitionSS>();
        product->_productId = id;
        // The captures are copies because the builder can run after Product has returned.
        product->productItemTemplate = engine::MakePrefab("Goods/" + id, [height, pieces, width](engine::GameObject& root) {
            Item* item = root.AddComponent<Item>();
            item->_stackingBounds.size = glm::vec3(width, height, width);
            for (int i = 0; i < pieces; ++i) {
                engine::GameObject* piece = engine::GameObject::Create("Piece" + std::to_string(i), root.transform());
                // Every piece gets its own offset and turn, for example x = 0.2 and 30 degrees for
                // piece 2, so mixed-up pieces are noticed.
                piece->transform()->SetLocalPosition(glm::vec3(0.1f * static_cast<float>(i), 0.05f, 0.0f));
                piece->transform()->SetLocalEulerAngles(glm::vec3(0.0f, 15.0f * static_cast<float>(i), 0.0f));
                item->_childObjects.emplace_back(piece->transform());
            }
        });
        return product;
    }

    void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }

    engine::Engine engine;
    std::shared_ptr<idle::items::StackingConfig> config;
    RecordingPhysics* physics = nullptr;
};

inline void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

}  // namespace items_test
