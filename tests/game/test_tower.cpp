// The construction slot's offer pool and the elevator doors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/FloorConfig.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "game/Elevator.h"
#include "game/Tower.h"

namespace {

// Checks two separate parts of the tower. The offer-pool test runs a table of available and built
// floors through Tower::OfferPool and compares the result as one string of ids. The elevator
// fixture builds a trigger volume, a door and two door markers, then moves sphere colliders in and
// out while stepping the engine. Door state is read only after stepping, since a position change
// alone runs no frames.
FloorConfigPtr Shop(const std::string& id) {
    FloorConfig::Fields f;
    f.id = id;
    f.title = id;
    return std::make_shared<const FloorConfig>(std::move(f));
}

// Joins ids in pool order without separators, so a comparison also catches a wrong order or a
// duplicate: A, A, B gives "AAB".
std::string Ids(const std::vector<FloorConfigPtr>& pool) {
    std::string out;
    for (const auto& c : pool) out += c->Id();
    return out;
}

TEST(TowerOffers, PoolLeavesOutTheHighestFloorsAndRefillsWhenShort) {
    const auto A = Shop("A"), B = Shop("B"), C = Shop("C"), D = Shop("D");
    struct Case {
        std::vector<FloorConfigPtr> available;
        std::vector<FloorConfigPtr> builtTopFirst;
        std::string pool;
    };
    const std::vector<Case> cases = {
        {{A, B, C, D}, {C, A}, "BD"},  // floors A then C
        {{A, B, C}, {C, B, A}, "AB"},  // emptied, refilled, then the top floor (k = 1) out
        {{A, B, C}, {A}, "BC"},
        {{A, B, C, D}, {D, C, B}, "AAB"},        // one left: refill, then D and C (k = 2) out
        {{A, B, C, D}, {A, A, A, A, A}, "BCD"},  // only one occurrence per floor can go
    };
    for (const auto& c : cases) {
        // These raw pointers borrow from the case's shared pointers, which outlive the call. Both
        // lists hold the same config objects, so a match by address or by id gives the same
        // result.
        std::vector<const FloorConfig*> built;
        for (const auto& f : c.builtTopFirst) built.push_back(f.get());
        // With 2 passed, the first row keeps its two leftovers, B and D, while the fourth is left
        // with only A and refills.
        EXPECT_EQ(Ids(Tower::OfferPool(c.available, built, 2)), c.pool) << Ids(c.builtTopFirst);
    }
}

class ElevatorTest : public ::testing::Test {
protected:
    engine::Engine engine;
    Elevator* elevator = nullptr;
    engine::GameObject* left = nullptr;

    void SetUp() override {
        auto* root = engine::GameObject::Create("Elevator");
        auto* volume = root->AddComponent<engine::BoxCollider>();
        // As a trigger, the volume reports overlaps without pushing the actors out.
        volume->SetIsTrigger(true);
        volume->SetSize({1, 2, 1});
        elevator = root->AddComponent<Elevator>();
        left = engine::GameObject::Create("LeftDoor", root->transform());
        auto* open = engine::GameObject::Create("Open", root->transform());
        open->transform()->SetLocalPosition({-1, 0, 0});
        auto* closed = engine::GameObject::Create("Closed", root->transform());
        // Left at the root's origin, so closed is local x = 0 against -1 for open.
        elevator->leftDoor = left;
        elevator->leftDoorOpenTransform = open->transform();
        elevator->leftDoorClosedTransform = closed->transform();
    }

    engine::GameObject* Actor(const char* name, glm::vec3 at) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
        go->transform()->SetPosition(at);
        return go;
    }
    // Truncates to whole frames at 60 per second: 0.5 runs 30 steps, and anything under one frame
    // runs none.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) engine.Step(1.0 / 60.0);
    }
};

TEST_F(ElevatorTest, DoorsStayOpenUntilTheLastActorLeaves) {
    const glm::vec3 outside{5, 0, 0};
    auto* first = Actor("First", outside);
    auto* second = Actor("Second", outside);
    Seconds(0.1);
    EXPECT_FALSE(elevator->IsDoorOpen());

    first->transform()->SetPosition({0, 0, 0});
    // Offset by 0.2 with radius 0.2, the second sphere reaches x = 0.4, still inside the box's
    // half width of 0.5.
    second->transform()->SetPosition({0.2f, 0, 0});
    Seconds(0.5);
    EXPECT_EQ(elevator->ActorCount(), 2);
    EXPECT_TRUE(elevator->IsDoorOpen());
    EXPECT_FLOAT_EQ(left->transform()->localPosition().x, -1.0f);  // at the open marker

    // One of two actors leaves, so doors that closed on any exit would fail here.
    first->transform()->SetPosition(outside);
    Seconds(0.5);
    EXPECT_EQ(elevator->ActorCount(), 1);
    EXPECT_TRUE(elevator->IsDoorOpen());

    second->transform()->SetPosition(outside);
    Seconds(0.5);
    EXPECT_EQ(elevator->ActorCount(), 0);
    EXPECT_FALSE(elevator->IsDoorOpen());
    EXPECT_FLOAT_EQ(left->transform()->localPosition().x, 0.0f);  // back at the closed marker
}

}  // namespace
