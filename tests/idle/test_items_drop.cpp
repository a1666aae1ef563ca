/*
 * Follows a goods item from the moment it is dropped until it is parked in the pool again. The
 * tests get an item from the pool or an inventory, drop it, then step the engine frame by frame
 * while the item flies, shrinks and parks. Launches, collider switches and body removals are read
 * from the fixture's recorder, except in one test that swaps in the engine's own physics to see
 * pieces really move. The frame constants depend on the fixture's fixed time step, so changing
 * that step means working them out again.
 */
#include <glm/geometric.hpp>

#include "engine/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "idle/items/InventoryVisualizer.h"
#include "tests/idle/test_items_fixture.h"

using namespace items_test;

namespace {

// All three conditions must hold together: an item can be inactive yet still in use, for instance
// after being merely hidden.
bool IsParked(const Item* item) {
    return !item->InUse && !item->gameObject()->activeSelf() && item->transform()->parent() == ItemPool::PoolParent();
}

// 3 s before the fade, 0.4 s of shrinking: at 0.125 s per frame the item is back in the pool after
// frame 27 (the shrink starts and advances in frame 24).
constexpr int kFramesBeforeFade = 23;
// 0.4 s at 0.125 s per frame needs four frames, 24 to 27, because three cover only 0.375 s.
constexpr int kFramesToParked = 27;

TEST_F(ItemsTest, ADroppedItemWithAnOverrideFliesWithExactlyThatVelocity) {
    Item* item = ItemPool::GetItem(Product("p"));
    item->Drop(glm::vec3(0.5f, -2.0f, 1.0f));
    ASSERT_EQ(physics->launches.size(), 1u);
    EXPECT_EQ(physics->launches[0].piece, item->gameObject());
    EXPECT_EQ(physics->launches[0].velocity, glm::vec3(0.5f, -2.0f, 1.0f));
    ASSERT_EQ(physics->colliderSwitches.size(), 1u);
    EXPECT_EQ(physics->colliderSwitches[0], std::make_pair(item->gameObject(), true));
}

TEST_F(ItemsTest, RandomLaunchesNeverStartDownwardAndStayInTheirRanges) {
    const auto p = Product("p");
    // No frame runs between the drops, so every earlier item is still in use and each pass
    // launches another one, giving 300 samples.
    for (int i = 0; i < 300; ++i) {
        Item* item = ItemPool::GetItem(p);
        item->Drop();
    }
    ASSERT_EQ(physics->launches.size(), 300u);
    // Without this flag the test would also pass if every launch were flat, since y = 0 satisfies
    // the lower bound.
    bool sawUpward = false;
    for (const auto& launch : physics->launches) {
        EXPECT_GE(launch.velocity.y, 0.0f);
        sawUpward |= launch.velocity.y > 0.5f;
        const float speed = glm::length(launch.velocity);
        EXPECT_GE(speed, 1.0f - 1e-4f);
        EXPECT_LE(speed, 3.0f + 1e-4f);
        const float torque = glm::length(launch.torque);
        EXPECT_GE(torque, 3.0f - 1e-4f);
        EXPECT_LE(torque, 9.0f + 1e-4f);
    }
    EXPECT_TRUE(sawUpward);
}

TEST_F(ItemsTest, ADroppedItemShrinksAfterThreeSecondsAndParksWithItsScaleRestored) {
    Item* item = ItemPool::GetItem(Product("p"));
    // A scale other than the template's 1.0 shows that parking restores the item's own scale.
    item->transform()->SetLocalScale(glm::vec3(1.5f));
    Frames(1);
    item->Drop(glm::vec3(0, 1, 0));
    Frames(kFramesBeforeFade);
    ExpectNear(item->transform()->localScale(), glm::vec3(1.5f));
    EXPECT_TRUE(item->InUse);
    // 27 - 23 - 1 = 3 frames lead to frame 26, where 0.375 s of the 0.4 s shrink has passed, so
    // the item must still be in use.
    Frames(kFramesToParked - kFramesBeforeFade - 1);
    EXPECT_TRUE(item->InUse);
    EXPECT_TRUE(engine::IsTweening(item->transform()));
    Frames(1);
    EXPECT_TRUE(IsParked(item));
    ExpectNear(item->transform()->localScale(), glm::vec3(1.5f));
    // The drop itself recorded a switch to true, so only the last entry tells what parking did.
    EXPECT_EQ(physics->colliderSwitches.back(), std::make_pair(item->gameObject(), false));
    ASSERT_EQ(physics->removedBodies.size(), 1u);
    EXPECT_EQ(physics->removedBodies[0], item->gameObject());
}

TEST_F(ItemsTest, AMultiPieceDropLaunchesEveryPieceOnItsOwnAndIgnoresTheOverride) {
    Item* item = ItemPool::GetItem(Product("tray", 0.2f, 3));
    Frames(1);
    item->Drop(glm::vec3(0, 5, 0));
    ASSERT_EQ(physics->launches.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(physics->launches[i].piece, item->Children()[i]->gameObject());
        // The override is the one velocity a piece must not get; each piece draws its own.
        EXPECT_NE(physics->launches[i].velocity, glm::vec3(0, 5, 0));
        EXPECT_GE(physics->launches[i].velocity.y, 0.0f);
    }
    EXPECT_NE(physics->launches[0].velocity, physics->launches[1].velocity);
}

// With the engine's own rigid bodies: the pieces really fly, and the parked item has them back in
// their first-frame places.
TEST_F(ItemsTest, AScatteredMultiPieceItemParksWithItsPiecesBackInPlace) {
    // The fixture gave the recorder away to Install, so this test doesn't read physics from here
    // on.
    idle::items::ItemPhysics::Install(nullptr);
    Item* item = ItemPool::GetItem(Product("tray", 0.2f, 3));
    // The colliders start disabled, so finding them enabled after the drop and disabled after
    // parking proves both switches.
    for (const auto& piece : item->Children()) piece->gameObject()->AddComponent<engine::BoxCollider>()->SetEnabled(false);
    Frames(1);  // first frame: the pieces' places are captured
    std::vector<glm::vec3> positions, scales;
    std::vector<glm::quat> rotations;
    for (const auto& piece : item->Children()) {
        positions.push_back(piece->localPosition());
        rotations.push_back(piece->localRotation());
        scales.push_back(piece->localScale());
    }

    item->Drop();
    Frames(kFramesBeforeFade);
    for (std::size_t i = 0; i < 3; ++i) {
        engine::Transform* piece = item->Children()[i].Get();
        // After 23 frames, 2.875 s of flight, a piece that was really launched is well over one
        // unit from its place.
        EXPECT_GT(glm::distance(piece->localPosition(), positions[i]), 1.0f) << "piece " << i << " stayed put";
        EXPECT_NE(piece->gameObject()->GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_TRUE(piece->gameObject()->GetComponent<engine::Collider>()->enabled());
    }
    Frames(kFramesToParked - kFramesBeforeFade);
    ASSERT_TRUE(IsParked(item));
    for (std::size_t i = 0; i < 3; ++i) {
        engine::Transform* piece = item->Children()[i].Get();
        ExpectNear(piece->localPosition(), positions[i]);
        // A quaternion and its negation describe the same rotation, hence the absolute value of
        // the dot product.
        EXPECT_NEAR(std::abs(glm::dot(piece->localRotation(), rotations[i])), 1.0f, 1e-5f) << "piece " << i;
        ExpectNear(piece->localScale(), scales[i]);
        EXPECT_EQ(piece->gameObject()->GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_FALSE(piece->gameObject()->GetComponent<engine::Collider>()->enabled());
    }

    // Handed out again, it is whole.
    EXPECT_EQ(ItemPool::GetItem(item->Config), item);
    // Piece 2 has the largest offset from the root, 0.2 along x, so a piece left out of place
    // would show here.
    ExpectNear(item->Children()[2]->localPosition(), positions[2]);
}

TEST_F(ItemsTest, DroppingFromAnInventoryLetsTheItemGoAndFadeBackToThePool) {
    engine::GameObject* holder = engine::GameObject::Create("holder");
    auto* inv = holder->AddComponent<idle::items::InventoryVisualizer>();
    Item* item = inv->AddItem(Product("p"), nullptr, false, false, false);
    EXPECT_EQ(inv->DropItem(glm::vec3(1, 1, 0)), item);
    EXPECT_EQ(inv->ItemCount(), 0);
    EXPECT_FALSE(item->OwnerInventory);
    // The item has no child pieces, so the velocity given to the inventory reaches the launch
    // unchanged.
    EXPECT_EQ(physics->launches.at(0).velocity, glm::vec3(1, 1, 0));
    Frames(kFramesToParked);
    EXPECT_TRUE(IsParked(item));
}

}  // namespace
