/*
 * Checks how an inventory takes in, hands over, clears and drops items, and in which order it
 * reports that. Tests create inventories through MakeInventory, whose handlers write to one shared
 * event log, then compare the log, the held items and their positions. Adding or removing changes
 * the list within the call, while an animated flight ends some frames later, so many tests look
 * both right after the call and again after stepping frames. Most flights last four frames with
 * the fixture's settings, and several tests edit the shared configuration before starting one.
 */
#include <string>
#include <vector>

#include "idle/items/InventoryVisualizer.h"
#include "tests/idle/test_items_fixture.h"

using namespace items_test;
using idle::items::InventoryVisualizer;

namespace {

// An inventory that records its events, in the order raised, as "added 2", "landed", ...
class InventoryTest : public ItemsTest {
protected:
    // The handlers copy the name, so several inventories can write to the same log and still be
    // told apart. The number in an entry is the count after the change.
    InventoryVisualizer* MakeInventory(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* inv = go->AddComponent<InventoryVisualizer>();
        inv->ItemAdded.Add([this, name](Item*, int count) { events.push_back(name + " added " + std::to_string(count)); });
        inv->ItemRemoved.Add([this, name](Item*, int count) { events.push_back(name + " removed " + std::to_string(count)); });
        inv->ItemAddAnimFinished.Add([this, name](Item*) { events.push_back(name + " landed"); });
        inv->ItemRemoveAnimFinished.Add([this, name](Item*) { events.push_back(name + " arrived"); });
        return inv;
    }
    // Keeps the order of the inventory's list, so comparing the result checks positions as well as
    // contents.
    std::vector<Item*> Held(const InventoryVisualizer& inv) const {
        std::vector<Item*> out;
        for (const auto& entry : inv.Entries()) out.push_back(entry->obj.Get());
        return out;
    }
    // Tests clear this after their setup so that later comparisons see only the step under test.
    std::vector<std::string> events;
};

TEST_F(InventoryTest, AnimatedAddRaisesAddedAtOnceAndLandsAfterTheFlight) {
    auto* inv = MakeInventory("A");
    const auto p = Product("p");
    engine::GameObject* origin = engine::GameObject::Create("origin");
    origin->transform()->SetPosition(glm::vec3(4, 0, 0));
    int callbacks = 0;

    // The third argument asks for the flight and the fourth for the fixed rotation.
    Item* item = inv->AddItem(p, origin->transform(), true, true, false, [&] {
        ++callbacks;
        events.push_back("callback");
    });
    ASSERT_NE(item, nullptr);
    // ItemAdded reports membership, not arrival: the item already counts and has its owner while
    // it is in the air.
    EXPECT_EQ(events, (std::vector<std::string>{"A added 1"}));
    EXPECT_EQ(item->OwnerInventory.Get(), inv);
    EXPECT_FALSE(inv->Entries()[0]->placed);
    ExpectNear(item->transform()->position(), glm::vec3(4, 0, 0));  // first placement in the call

    Frames(3);  // 0.375 s of 0.5
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(inv->Entries()[0]->placed);
    Frames(1);
    // At landing the caller's callback runs before ItemAddAnimFinished is raised. Code that
    // listens to both relies on this order.
    EXPECT_EQ(events, (std::vector<std::string>{"A added 1", "callback", "A landed"}));
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(inv->Entries()[0]->placed);
    ExpectNear(item->transform()->position(), glm::vec3(0.0f));
}

// Without a flight the item is placed inside the call, so the landed event comes first and the
// added event second, the reverse of an animated add.
TEST_F(InventoryTest, AddWithoutAnimationLandsBeforeAddedAndSkipsTheCallback) {
    auto* inv = MakeInventory("A", glm::vec3(1, 2, 3));
    int callbacks = 0;
    Item* item = inv->AddItem(Product("p"), nullptr, false, true, false, [&] { ++callbacks; });
    EXPECT_EQ(events, (std::vector<std::string>{"A landed", "A added 1"}));
    // The callback belongs to the flight; a caller that needs it must ask for animation.
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(inv->Entries()[0]->placed);
    ExpectNear(item->transform()->position(), glm::vec3(1, 2, 3));
}

TEST_F(InventoryTest, RemoveTakesTheMostRecentOfTheProductAndNothingWhenNoneIsHeld) {
    auto* inv = MakeInventory("A");
    const auto p = Product("p");
    const auto q = Product("q");
    Item* p1 = inv->AddItem(p, nullptr, false, false, false);
    Item* q1 = inv->AddItem(q, nullptr, false, false, false);
    Item* p2 = inv->AddItem(p, nullptr, false, false, false);
    EXPECT_EQ(inv->LastItem(), p);
    events.clear();

    // The list is p1, q1, p2. The search runs by product from the most recent item, so p2 leaves
    // and the two others keep their order.
    EXPECT_EQ(inv->RemoveItem(p, nullptr, false, false), p2);
    EXPECT_EQ(Held(*inv), (std::vector<Item*>{p1, q1}));
    EXPECT_FALSE(p2->OwnerInventory);
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 2"}));

    const auto absent = Product("absent");
    EXPECT_EQ(inv->RemoveItem(absent, nullptr, false, false), nullptr);
    auto* other = MakeInventory("B");
    // A failed send raises no event on either side, so the receiver gains nothing when the sender
    // has nothing to give.
    EXPECT_FALSE(inv->SendItemTo(absent, other, true, true, true));
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 2"}));
    EXPECT_EQ(inv->ItemCount(), 2);
}

TEST_F(InventoryTest, SendToTheFrontFliesFromWhereTheItemIsAndFollowsAMovingReceiver) {
    auto* employee = MakeInventory("E", glm::vec3(0, 0, 0));
    auto* customer = MakeInventory("C", glm::vec3(10, 0, 0));
    const auto p = Product("p");
    const auto q = Product("q");
    Item* held = customer->AddItem(q, nullptr, false, false, false);
    Item* item = employee->AddItem(p, nullptr, false, true, false);
    // The item is moved away from its owner, so a flight starting at the employee's position
    // (0,0,0) could be told from one starting at the item.
    item->transform()->SetPosition(glm::vec3(2, 0, 0));
    events.clear();

    ASSERT_TRUE(employee->SendItemTo(p, customer, true, true, true));
    EXPECT_EQ(events, (std::vector<std::string>{"E removed 0", "C added 2"}));
    // The last argument of the send puts the item at the front, ahead of what the customer already
    // held.
    EXPECT_EQ(Held(*customer), (std::vector<Item*>{item, held}));
    EXPECT_EQ(item->OwnerInventory.Get(), customer);
    ExpectNear(item->transform()->position(), glm::vec3(2, 0, 0));

    Frames(2);  // half way, with a linear move: between (2,0,0) and the receiver at 10
    ExpectNear(item->transform()->position(), glm::vec3(6, 0, 0));
    // The target is read anew each frame. At 0.75 of the way the item must be at (2,0,0) + (8,0,8)
    // * 0.75 = (8,0,6), on the line to the new place rather than the old one.
    customer->transform()->SetPosition(glm::vec3(10, 0, 8));
    Frames(1);  // three quarters of the way to where the receiver is now
    ExpectNear(item->transform()->position(), glm::vec3(2, 0, 0) + (glm::vec3(10, 0, 8) - glm::vec3(2, 0, 0)) * 0.75f);
    Frames(1);
    ExpectNear(item->transform()->position(), glm::vec3(10, 0, 8));
    EXPECT_EQ(events.back(), "C landed");
}

// The override shortens a flight only for the player's inventory. With 0.25 s the player's item
// lands after 2 frames and anybody else's after 4; a negative override leaves the normal duration.
TEST_F(InventoryTest, FlightDurationHonoursThePlayerOverrideOnlyForThePlayerInventory) {
    struct Case {
        float override_;
        bool player;
        int framesToLand;  // at 0.125 s per frame; AnimDuration 0.5
    };
    // The last case shows that an override longer than AnimDuration doesn't stretch the flight:
    // 0.75 s would take 6 frames, but 4 are expected.
    const std::vector<Case> cases = {{0.25f, true, 2}, {0.25f, false, 4}, {-1.0f, true, 4}, {-1.0f, false, 4}, {0.75f, true, 4}};
    for (const Case& c : cases) {
        // Set before the add, since that call starts the flight.
        config->PlayerPickupSpeedOverride = c.override_;
        auto* inv = MakeInventory("P");
        if (c.player) inv->SetPlayerInventory();
        int frames = 0;
        bool landed = false;
        inv->AddItem(Product("p"), nullptr, true, false, false, [&] { landed = true; });
        // The limit of 10 frames turns a flight that never lands into a failed comparison instead
        // of an endless loop.
        while (!landed && frames < 10) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToLand) << "override " << c.override_ << (c.player ? " player" : " other");
    }
}

// Position along the way and height come from separate curves. The move is capped at 1, while the
// elevation curve is multiplied by MaxElevation and added as height.
TEST_F(InventoryTest, ArcRisesByElevationTimesMaxAndAnOvershootingMoveStopsAtTheTarget) {
    config->MaxElevation = 2.0f;
    config->ElevationChange =
        engine::AnimationCurve({engine::Keyframe{0, 0, 0, 2}, engine::Keyframe{0.5f, 1, 0, 0}, engine::Keyframe{1, 0, -2, 0}});
    // Overshoots to 1.5 at mid-flight: the item must not pass the target.
    config->MoveCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1.5f);
    auto* inv = MakeInventory("A", glm::vec3(8, 0, 0));
    Item* item = inv->AddItem(Product("p"), nullptr, true, false, false);
    item->transform()->SetPosition(glm::vec3(0.0f));
    // The first placement was made from where the pooled item stood (the origin).
    for (int frame = 1; frame <= 3; ++frame) {
        Frames(1);
        const float t = static_cast<float>(frame * kDt / 0.5);
        // With the target at x = 8, frame 1 has t = 0.25 and m = 0.75, so x = 6. Frame 2 evaluates
        // to 1.5, which is capped to 1, so x = 8.
        const float m = std::min(config->MoveCurve.Evaluate(t), 1.0f);
        const glm::vec3 p = item->transform()->position();
        EXPECT_NEAR(p.x, 8.0f * m, 1e-4f) << "frame " << frame;
        EXPECT_LE(p.x, 8.0f + 1e-4f);
        EXPECT_NEAR(p.y, config->ElevationChange.Evaluate(t) * 2.0f, 1e-4f) << "frame " << frame;
    }
    // The item has been above its target since frame 2, yet its height still follows the elapsed
    // time; the flight isn't cut short when the move reaches 1.
    EXPECT_NEAR(item->transform()->position().y, 2.0f * config->ElevationChange.Evaluate(0.75f), 1e-4f);
    Frames(1);
    ExpectNear(item->transform()->position(), glm::vec3(8, 0, 0));
}

TEST_F(InventoryTest, FixedRotationTurnsToTheTargetAndOtherwiseKeepsTheItemsRotation) {
    for (const bool fix : {true, false}) {
        auto* inv = MakeInventory("A");
        // The inventory is turned by 90 degrees and the item by 10, far enough apart that the two
        // expected results can't be confused.
        inv->transform()->SetEulerAngles(glm::vec3(0, 90, 0));
        Item* item = ItemPool::GetItem(Product("p"));
        item->transform()->SetEulerAngles(glm::vec3(0, 10, 0));
        // Taken before the add, because the flight may change the rotation.
        const glm::quat before = item->transform()->rotation();
        inv->AddItem(item, nullptr, true, fix, false);
        Frames(4);
        const glm::quat expected = fix ? inv->transform()->rotation() : before;
        EXPECT_NEAR(std::abs(glm::dot(item->transform()->rotation(), expected)), 1.0f, 1e-5f) << "fix " << fix;
    }
}

// A zero duration still counts as a flight, so the callback runs, unlike for an add without
// animation. The event order is that of an unanimated add, because landing happens before the call
// returns.
TEST_F(InventoryTest, AFlightOfZeroDurationLandsWithinTheCall) {
    config->AnimDuration = 0;
    auto* inv = MakeInventory("A", glm::vec3(3, 0, 0));
    bool landed = false;
    Item* item = inv->AddItem(Product("p"), nullptr, true, false, false, [&] { landed = true; });
    EXPECT_TRUE(landed);
    // Landing steps ran inside the flight's first call, before the add finished.
    EXPECT_EQ(events, (std::vector<std::string>{"A landed", "A added 1"}));
    ExpectNear(item->transform()->position(), glm::vec3(3, 0, 0));
}

TEST_F(InventoryTest, AnimatedRemovalArrivesAtItsDestination) {
    auto* inv = MakeInventory("A");
    const auto p = Product("p");
    inv->AddItem(p, nullptr, false, false, false);
    engine::GameObject* dest = engine::GameObject::Create("dest");
    dest->transform()->SetPosition(glm::vec3(0, 0, 5));
    events.clear();
    bool arrived = false;
    Item* item = inv->RemoveItem(p, dest->transform(), true, false, [&] { arrived = true; });
    // The item leaves the list when the removal starts; only the arrival waits for the flight.
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 0"}));
    Frames(3);
    EXPECT_FALSE(arrived);
    Frames(1);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(events.back(), "A arrived");
    ExpectNear(item->transform()->position(), glm::vec3(0, 0, 5));
}

// Hide-only matters only without animation: the items then become inactive but stay in use and out
// of the pool. With animation both variants shrink for 0.25 s and then park.
TEST_F(InventoryTest, ClearingHidesParksAtOnceOrParksAfterTheShrink) {
    struct Case {
        bool animate;
        bool hideOnly;
        bool parkedAtOnce;
        bool parkedAfterShrink;
    };
    for (const Case c :
         {Case{false, true, false, false}, Case{false, false, true, true}, Case{true, false, false, true}, Case{true, true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "animate " << c.animate << " hideOnly " << c.hideOnly);
        auto* inv = MakeInventory("A");
        Item* a = inv->AddItem(Product("p"), nullptr, false, false, false);
        Item* b = inv->AddItem(Product("q"), nullptr, false, false, false);
        events.clear();
        inv->ClearItems(c.animate, c.hideOnly);
        // Items are taken out one at a time, so each event carries the count that is left: 1, then
        // 0.
        EXPECT_EQ(events, (std::vector<std::string>{"A removed 1", "A removed 0"}));
        EXPECT_EQ(inv->ItemCount(), 0);
        for (Item* item : {a, b}) {
            EXPECT_FALSE(item->OwnerInventory);
            EXPECT_EQ(!item->InUse, c.parkedAtOnce);
            // An animated clear still has to show the shrink, so immediate hiding is required only
            // without animation.
            if (!c.animate) {
                EXPECT_FALSE(item->gameObject()->activeSelf());
            }
        }
        Frames(1);  // 0.125 s: the shrink is half way
        EXPECT_EQ(!a->InUse, c.parkedAtOnce);
        Frames(1);  // 0.25 s
        for (Item* item : {a, b}) {
            EXPECT_EQ(!item->InUse, c.parkedAfterShrink);
            EXPECT_FALSE(item->gameObject()->activeSelf());
            if (c.parkedAfterShrink) {
                EXPECT_EQ(item->transform()->parent(), ItemPool::PoolParent());
            }
        }
    }
}

TEST_F(InventoryTest, ClearingReportsItemsOwnedElsewhereWithoutTouchingThem) {
    auto* a = MakeInventory("A");
    auto* b = MakeInventory("B");
    Item* item = ItemPool::GetItem(Product("p"));
    a->AddItem(item, nullptr, false, false, false);
    // The second add overwrites the owner while A keeps its entry.
    b->AddItem(item, nullptr, false, false, false);  // nothing stops a double add; B now owns it
    events.clear();
    a->ClearItems(false, false);
    // A drops its entry and reports the removal, but leaves the item itself alone because its
    // owner is B. Releasing it here would take it away from B while in use.
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 0"}));
    EXPECT_TRUE(item->InUse);
    EXPECT_EQ(item->OwnerInventory.Get(), b);
}

TEST_F(InventoryTest, DropByRangeGoesFromTheHighestIndexDownAndSkipsPositionsOutsideTheList) {
    auto* inv = MakeInventory("A");
    std::vector<Item*> items;
    for (const char* id : {"a", "b", "c", "d"}) items.push_back(inv->AddItem(Product(id), nullptr, false, false, false));
    events.clear();

    // Both ends of the range are included. Going downward means that removing position 2 doesn't
    // shift the item at position 1.
    EXPECT_EQ(inv->DropItem(1, 2), (std::vector<Item*>{items[2], items[1]}));
    EXPECT_EQ(Held(*inv), (std::vector<Item*>{items[0], items[3]}));
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 3", "A removed 2"}));
    EXPECT_FALSE(items[2]->OwnerInventory);
    // A dropped item is detached from the inventory, so it no longer follows the inventory's
    // transform.
    EXPECT_EQ(items[2]->transform()->parent(), nullptr);
    ASSERT_EQ(physics->launches.size(), 2u);
    EXPECT_EQ(physics->launches[0].piece, items[2]->gameObject());

    // Positions 5 down to 1 of a two-item list: only 1 exists, and 0 is not asked for.
    EXPECT_EQ(inv->DropItem(1, 5), (std::vector<Item*>{items[3]}));
    // Positions 5 to 2 are skipped without an error, and items[0] stays because the range ended at
    // 1.
    EXPECT_EQ(Held(*inv), (std::vector<Item*>{items[0]}));
    EXPECT_EQ(inv->DropItem(), items[0]);
    // An empty inventory gives null for a single drop and an empty list for a range.
    EXPECT_EQ(inv->DropItem(), nullptr);
    EXPECT_TRUE(inv->DropItem(0, 3).empty());
}

TEST_F(InventoryTest, HidingTogglesEveryHeldItem) {
    auto* inv = MakeInventory("A");
    Item* a = inv->AddItem(Product("a"), nullptr, false, false, false);
    Item* b = inv->AddItem(Product("b"), nullptr, false, false, false);
    inv->ToggleHideItems(true);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    // Hiding only switches the objects off; the items stay held and can't be handed out by the
    // pool.
    EXPECT_TRUE(a->InUse);
    inv->ToggleHideItems(false);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
}

// Both items share one product, and the older one is released. Looking it up by product, as
// RemoveItem does, would take out the upper item instead.
TEST_F(InventoryTest, ReleasingAHeldItemTakesThatVeryItemOutOfItsOwner) {
    auto* inv = MakeInventory("A");
    const auto p = Product("p");
    Item* lower = inv->AddItem(p, nullptr, false, false, false);
    Item* upper = inv->AddItem(p, nullptr, false, false, false);
    events.clear();
    lower->Release();
    EXPECT_EQ(Held(*inv), (std::vector<Item*>{upper}));
    EXPECT_EQ(upper->OwnerInventory.Get(), inv);
    EXPECT_FALSE(lower->OwnerInventory);
    EXPECT_FALSE(lower->InUse);
    // Exactly one event: releasing takes the item out of its owner once, with one item left.
    EXPECT_EQ(events, (std::vector<std::string>{"A removed 1"}));
}

}  // namespace
