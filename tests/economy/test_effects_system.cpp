/*
 * Checks how effects travel down a tree of registered stat holders and change the stats whose ids
 * their modifiers name. Small holders declare their stats in tables; registering one links it
 * under a parent, or under the root when the parent is null, and by choice hands it the effects
 * already held above. An effect added at a context then reaches that context and the ones below
 * it, except where a holder refuses its condition. The registry is static state shared by the
 * tests, so the fixture resets it around each one, and parents have to be registered before their
 * children.
 */
#include "economy/EffectsSystem.h"
#include "economy/FixedStat.h"
#include "economy/LevelStat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kavo::EffectsSystem;

namespace {

// Holders shaped like the game's: tower > play field > product lines and actors.
struct TowerHolder : IStatsHolder {
    FixedStat _maxFloors{10};
    // The table is built on the first call and shared by all holders of this type. That works
    // because its entries are pointers to members, not addresses inside one particular holder.
    const StatTable& StatMembers() const override {
        static const StatTable table("Tower", {StatMember("_maxFloors", &TowerHolder::_maxFloors, "max_floors")});
        return table;
    }
};

struct FieldHolder : IStatsHolder {
    FixedStat employeeCount{1};
    FixedStat customerInterval{4};
    const StatTable& StatMembers() const override {
        static const StatTable table("PlayField", {
                                                      StatMember("employeeCount", &FieldHolder::employeeCount, "employee_count"),
                                                      StatMember("customerInterval", &FieldHolder::customerInterval, "customer_interval"),
                                                  });
        return table;
    }
};

// The one holder here that can refuse an effect. It also carries the level-driven stats, one with
// a maximum level and one without.
struct ProductHolder : IStatsHolder {
    std::string productId;
    FixedStat productionTime{2};
    // Pairs of level and value, then the maximum level. Here the maximum is 5, although the points
    // run on to level 10.
    LevelStat upgradeCost{{{1, 10}, {10, 100}}, 5};
    // The price equals the level between 1 and 10, which keeps expected values easy to read: level
    // 3 with a doubling gives 6. A maximum of 0 means no limit.
    LevelStat productPrice{{{1, 1}, {10, 10}}, 0};
    explicit ProductHolder(std::string id) : productId(std::move(id)) {}
    // An empty condition suits any line; otherwise it must equal the product id exactly. A refusal
    // here also cuts off whatever is registered below the line.
    bool Compatible(const Effect& e) const override { return e.condition.empty() || e.condition == productId; }
    const StatTable& StatMembers() const override {
        static const StatTable table("ProductContainer", {
                                                             StatMember("productionTime", &ProductHolder::productionTime, "prod_time"),
                                                             StatMember("upgradeCost", &ProductHolder::upgradeCost, "upgrade_cost"),
                                                             StatMember("productPrice", &ProductHolder::productPrice, "prod_price"),
                                                         });
        return table;
    }
};

// Leaves Compatible as inherited, so effects meant for one product still apply to it. Its stat has
// no separate id and is addressed by its member name.
struct ActorHolder : IStatsHolder {
    FixedStat actorSpeed{1.5};
    const StatTable& StatMembers() const override {
        static const StatTable table("Actor", {StatMember("actorSpeed", &ActorHolder::actorSpeed)});
        return table;
    }
};

struct EmployeeHolder : ActorHolder {
    FixedStat greetTime{0.5};
    const StatTable& StatMembers() const override {
        // The base table goes in as the last argument, so inherited stats follow the holder's own.
        // The qualified call bypasses virtual dispatch; a plain StatMembers() would enter this
        // function again. The pointer stays valid because the base table is a static too.
        static const StatTable table("EmployeeActor", {StatMember("greetTime", &EmployeeHolder::greetTime)}, &ActorHolder::StatMembers());
        return table;
    }
};

// Both stats claim the id "same", so an attempt to register this holder must end in a
// StatTableError.
struct DuplicateHolder : IStatsHolder {
    FixedStat a, b;
    const StatTable& StatMembers() const override {
        static const StatTable table("Duplicate", {
                                                      StatMember("a", &DuplicateHolder::a, "same"),
                                                      StatMember("b", &DuplicateHolder::b, "same"),
                                                  });
        return table;
    }
};

// Fixed amounts are added and Multiplier amounts scale: a base of 2 with Fixed 1 and then Mult 3
// becomes 9.
Modifier Fixed(std::string id, double amount) { return {std::move(id), amount, Modifier::Type::Fixed}; }
Modifier Mult(std::string id, double amount) { return {std::move(id), amount, Modifier::Type::Multiplier}; }

// Each call creates a new object, and effects are told apart by object, not by content. To add,
// repeat or remove the same effect, a test has to keep the returned pointer.
EffectPtr MakeEffect(std::vector<Modifier> mods, std::string condition = {}) {
    return std::make_shared<Effect>("test", std::move(condition), std::move(mods));
}

// Resets on both sides of a test, because contexts and root effects live in static state. TearDown
// runs after the test body's local holders have been destroyed.
class EffectsSystemTest : public ::testing::Test {
protected:
    void SetUp() override { EffectsSystem::Reset(); }
    void TearDown() override { EffectsSystem::Reset(); }
};

// A floor as the game builds it: play field under the tower, two product lines and an employee.
struct Floor {
    FieldHolder field;
    ProductHolder lineA{"burger"};
    ProductHolder lineB{"fries"};
    EmployeeHolder employee;
    // The tower must already be registered, and the field goes before its children, since an
    // unregistered parent makes registration throw. The registry keeps the addresses of these
    // members, so a Floor must stay where it is once registered.
    void Register(TowerHolder& tower) {
        EffectsSystem::RegisterContext(field, &tower, true);
        EffectsSystem::RegisterContext(lineA, &field, true);
        EffectsSystem::RegisterContext(lineB, &field, true);
        EffectsSystem::RegisterContext(employee, &field, true);
    }
};

}  // namespace

TEST_F(EffectsSystemTest, DiscoveryListsOwnMembersBeforeBaseMembersUnderTheirIds) {
    EmployeeHolder employee;
    auto& context = EffectsSystem::RegisterContext(employee, nullptr, true);
    ASSERT_EQ(context.GetStats().size(), 2u);
    EXPECT_EQ(context.GetStats()[0].first, "greetTime");
    // The context points at the holder's own stat rather than at a copy, so a modifier applied
    // through the context shows in the holder.
    EXPECT_EQ(context.GetStats()[0].second, &employee.greetTime);
    EXPECT_EQ(context.GetStats()[1].first, "actorSpeed");  // no id given: the member name
    EXPECT_EQ(context.GetStats()[1].second, &employee.actorSpeed);

    ProductHolder line("x");
    const auto& stats = EffectsSystem::RegisterContext(line, nullptr, true).GetStats();
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0].first, "prod_time");
    EXPECT_EQ(stats[1].first, "upgrade_cost");
    EXPECT_EQ(stats[2].first, "prod_price");
}

TEST_F(EffectsSystemTest, ProgrammingFaultsRaiseAndLeaveNothingBehind) {
    TowerHolder tower;
    FieldHolder orphanParent;
    FieldHolder field;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    // The second attempt throws but leaves the first registration in place, which is why the count
    // further down is 1.
    EXPECT_THROW(EffectsSystem::RegisterContext(tower, nullptr, true), EffectsSystemError);
    EXPECT_THROW(EffectsSystem::RegisterContext(field, &orphanParent, true), EffectsSystemError);
    EXPECT_FALSE(EffectsSystem::IsRegistered(field));

    DuplicateHolder duplicate;
    EXPECT_THROW(EffectsSystem::RegisterContext(duplicate, &tower, true), StatTableError);
    EXPECT_FALSE(EffectsSystem::IsRegistered(duplicate));
    EXPECT_EQ(EffectsSystem::RegisteredCount(), 1u);
    // The failed registration must not leave a half-linked child under the tower either.
    EXPECT_EQ(EffectsSystem::GetContext(&tower)->SubContexts().size(), 0u);

    // Unregistered owners are ignored, not faults.
    auto effect = MakeEffect({Fixed("employee_count", 1)});
    // An unregistered owner differs from a null one: null means the root and would take the
    // effect, while this call changes nothing.
    EffectsSystem::AddEffect(effect, &field);
    EffectsSystem::RemoveEffect(effect, &field);
    EffectsSystem::SetLevel(field, 3);
    EXPECT_EQ(field.employeeCount.Value(), 1);
}

TEST_F(EffectsSystemTest, AnEffectIsHeldOncePerContextButAppliesAtEachContext) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor f1, f2;
    f1.Register(tower);
    f2.Register(tower);

    auto effect = MakeEffect({Fixed("employee_count", 1)});
    EffectsSystem::AddEffect(effect, &f1.field);
    EffectsSystem::AddEffect(effect, &f1.field);
    // The second add of the same object is ignored, so the count is 1 + 1 = 2 and not 3. The other
    // floor, a sibling, stays at 1.
    EXPECT_EQ(f1.field.employeeCount.Value(), 2);
    EXPECT_EQ(EffectsSystem::GetContext(&f1.field)->GetSelfEffects().size(), 1u);
    EXPECT_EQ(f2.field.employeeCount.Value(), 1);

    // Being held by one context does not stop the same object from being held by another; the
    // duplicate check is made per context.
    EffectsSystem::AddEffect(effect, &f2.field);
    EXPECT_EQ(f2.field.employeeCount.Value(), 2);

    // An equal but distinct effect object is another effect.
    EffectsSystem::AddEffect(std::make_shared<Effect>(*effect), &f1.field);
    EXPECT_EQ(f1.field.employeeCount.Value(), 3);
}

TEST_F(EffectsSystemTest, ProductConditionReachesOneProductLineOnly) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor floor;
    floor.Register(tower);

    // Accepts any condition itself, so if its speed stays at 1.5, the effect must have been
    // stopped at line B above it.
    struct Below : ActorHolder {};
    Below underB;  // a holder below product line B
    EffectsSystem::RegisterContext(underB, &floor.lineB, true);

    // One effect whose modifiers land on different holders, each found by stat id: the interval
    // goes from 4 to 3, the speed from 1.5 to 3 and line A's time from 2 to 1.
    auto effect = MakeEffect({Mult("prod_time", 0.5), Mult("actorSpeed", 2), Fixed("customer_interval", -1)}, "burger");
    EffectsSystem::AddEffect(effect, &floor.field);
    EXPECT_EQ(floor.field.customerInterval.Value(), 3);  // the play field accepts any effect
    EXPECT_EQ(floor.employee.actorSpeed.Value(), 3);     // so do actors
    EXPECT_EQ(floor.lineA.productionTime.Value(), 1);
    EXPECT_EQ(floor.lineB.productionTime.Value(), 2);
    // The modifier list is checked besides the value, because a modifier could be stored without
    // changing the number.
    EXPECT_TRUE(floor.lineB.productionTime.modifiers.empty());

    // A product line that refuses an effect passes nothing below it either.
    EXPECT_EQ(underB.actorSpeed.Value(), 1.5);

    EffectsSystem::RemoveEffect(effect, &floor.field);
    EXPECT_EQ(floor.field.customerInterval.Value(), 4);
    EXPECT_EQ(floor.employee.actorSpeed.Value(), 1.5);
    EXPECT_EQ(floor.lineA.productionTime.Value(), 2);
}

TEST_F(EffectsSystemTest, LateRegistrationReceivesInheritedEffectsExactlyOnce) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    FieldHolder field;
    EffectsSystem::RegisterContext(field, &tower, true);
    auto rootEffect = MakeEffect({Fixed("prod_time", 1)});
    auto fieldEffect = MakeEffect({Mult("prod_time", 3)});
    // A null owner means the root. Neither the tower nor the field has a prod_time, so both
    // effects are merely held until a line with that stat registers.
    EffectsSystem::AddEffect(rootEffect, nullptr);
    EffectsSystem::AddEffect(fieldEffect, &field);

    ProductHolder line("burger");
    int changes = 0;
    // Attached before registration, so that the changes made by the inherited effects are counted.
    line.productionTime.StatChanged.Add([&](double, double) { ++changes; });
    EffectsSystem::RegisterContext(line, &field, true);
    EXPECT_EQ(line.productionTime.Value(), (2 + 1) * 3);
    EXPECT_EQ(line.productionTime.modifiers.size(), 2u);
    EXPECT_EQ(changes, 2);  // one recalculation per modifier, root effect first

    ProductHolder quiet("fries");
    EffectsSystem::RegisterContext(quiet, &field, false);  // no inherited effects
    EXPECT_EQ(quiet.productionTime.Value(), 2);
}

TEST_F(EffectsSystemTest, RootEffectsReachEveryFloorIncludingLaterOnes) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor f1;
    f1.Register(tower);
    auto milestone = MakeEffect({Mult("prod_price", 2), Fixed("max_floors", 5)});
    // The null owner in the next call is what puts the effect at the root here.
    milestone->forceGlobal = true;
    EffectsSystem::AddEffect(milestone, nullptr);
    EXPECT_EQ(tower._maxFloors.Value(), 15);
    // At level 3 the table gives 3, and the milestone doubles it to 6.
    f1.lineA.productPrice.SetLevel(3);
    EXPECT_EQ(f1.lineA.productPrice.Value(), 6);
    // Line B has not been set to level 3; the value for a given level can be asked for without
    // changing the level, and it includes the modifiers.
    EXPECT_EQ(f1.lineB.productPrice.GetValueForLevel(3), 6);

    Floor f2;
    f2.Register(tower);
    f2.lineB.productPrice.SetLevel(10);
    EXPECT_EQ(f2.lineB.productPrice.Value(), 20);
    // The second floor registered after the milestone was added, so it got the effect by
    // inheritance; a single modifier shows it was not applied twice.
    EXPECT_EQ(f2.lineB.productPrice.modifiers.size(), 1u);
}

TEST_F(EffectsSystemTest, RemovalTakesBackOneModifierPerStatAndRestoresValues) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor floor;
    floor.Register(tower);
    const double before = floor.lineA.upgradeCost.Value();

    auto a = MakeEffect({Mult("upgrade_cost", 0.9), Fixed("employee_count", 1)});
    auto b = std::make_shared<Effect>(*a);  // same modifiers, another effect
    EffectsSystem::AddEffect(a, &floor.field);
    EffectsSystem::AddEffect(b, &floor.field);
    EXPECT_EQ(floor.field.employeeCount.Value(), 3);
    // Two factors of 0.9 make 0.81. The tolerance allows for rounding, which depends on the order
    // of the multiplications.
    EXPECT_NEAR(floor.lineA.upgradeCost.Value(), before * 0.81, 1e-12);

    EffectsSystem::RemoveEffect(a, &floor.field);
    EXPECT_EQ(floor.field.employeeCount.Value(), 2);
    // The modifiers of both effects have equal ids and amounts, so removing one effect must take
    // out a single match and leave the other.
    EXPECT_EQ(floor.lineA.upgradeCost.modifiers.size(), 1u);
    EffectsSystem::RemoveEffect(a, &floor.field);  // no longer held: nothing
    EXPECT_EQ(floor.field.employeeCount.Value(), 2);
    EffectsSystem::RemoveEffect(b, &floor.field);
    EXPECT_EQ(floor.field.employeeCount.Value(), 1);
    // Compared exactly, without a tolerance: undoing the factors by division could leave a
    // rounding error behind.
    EXPECT_EQ(floor.lineA.upgradeCost.Value(), before);
    EXPECT_TRUE(floor.lineB.upgradeCost.modifiers.empty());
}

TEST_F(EffectsSystemTest, SetLevelRespectsPositiveMaximaOnly) {
    ProductHolder line("x");  // upgradeCost has maximum 5, productPrice none
    EffectsSystem::RegisterContext(line, nullptr, true);
    std::vector<std::string> order;
    line.upgradeCost.StatChanged.Add([&](double, double) { order.push_back("upgrade_cost"); });
    line.productPrice.StatChanged.Add([&](double, double) { order.push_back("prod_price"); });

    line.SetLevel(7);  // the holder's default operation goes through the effects system
    // Level 7 is above the maximum of 5, so the stat is skipped, not clamped to 5: it stays at
    // level 0 and raises no event.
    EXPECT_EQ(line.upgradeCost.Level(), 0);
    EXPECT_EQ(line.productPrice.Level(), 7);
    EXPECT_EQ(order, (std::vector<std::string>{"prod_price"}));

    order.clear();
    // The maximum itself is still allowed, so this time both stats change.
    EffectsSystem::SetLevel(line, 5);
    EXPECT_EQ(line.upgradeCost.Level(), 5);
    EXPECT_EQ(line.productPrice.Level(), 5);
    EXPECT_EQ(order, (std::vector<std::string>{"upgrade_cost", "prod_price"}));  // discovery order
}

TEST_F(EffectsSystemTest, EffectChainsInRootFirstOrder) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    FieldHolder field;
    EffectsSystem::RegisterContext(field, &tower, true);
    // Effects without modifiers, as only their order matters. They are still four distinct
    // objects.
    auto r1 = MakeEffect({}), r2 = MakeEffect({}), t1 = MakeEffect({}), f1 = MakeEffect({});
    EffectsSystem::AddEffect(r1, nullptr);
    EffectsSystem::AddEffect(t1, &tower);
    EffectsSystem::AddEffect(f1, &field);
    // Added last, yet expected before t1 and f1: the place in the tree decides first, and the
    // order of adding counts only within one context.
    EffectsSystem::AddEffect(r2, nullptr);

    const auto* context = EffectsSystem::GetContext(&field);
    EXPECT_EQ(context->GetAllEffects(), (std::vector<EffectPtr>{r1, r2, t1, f1}));
    EXPECT_EQ(context->GetSelfEffects(), (std::vector<EffectPtr>{f1}));

    // Too small for the chain of four: the first three are written, the last is dropped, and the
    // return value is the number written. The buffer does not grow.
    std::vector<EffectPtr> buffer(3);
    EXPECT_EQ(context->GetAllEffectsNonAlloc(buffer), 3u);
    EXPECT_EQ(buffer, (std::vector<EffectPtr>{r1, r2, t1}));
    std::vector<EffectPtr> roomy(6);
    EXPECT_EQ(context->GetAllEffectsNonAlloc(roomy), 4u);
    EXPECT_EQ(roomy[3], f1);
}

TEST_F(EffectsSystemTest, LateRegistrationAppliesChainsOfAnyLengthOnceRootFirst) {
    // Short chains and long ones take different paths at registration; both must apply every
    // effect of the chain once, in chain order.
    for (const int count : {1, 3, 16, 17, 40}) {
        SCOPED_TRACE(count);
        // Needed in each round, because effects held at the root outlive the round's holders and
        // would be inherited by the next round's line.
        EffectsSystem::Reset();
        TowerHolder tower;
        EffectsSystem::RegisterContext(tower, nullptr, true);
        FieldHolder field;
        EffectsSystem::RegisterContext(field, &tower, true);
        std::vector<double> expected;
        for (int i = 0; i < count; ++i) {
            // Odd amounts at the root, even ones at the field: the root's come first.
            const double amount = i % 2 ? 1000 + i : i;
            EffectsSystem::AddEffect(MakeEffect({Fixed("prod_time", amount)}), i % 2 ? nullptr : &field);
        }
        for (int i = 1; i < count; i += 2) expected.push_back(1000 + i);
        for (int i = 0; i < count; i += 2) expected.push_back(i);

        ProductHolder line("burger");
        int changes = 0;
        line.productionTime.StatChanged.Add([&](double, double) { ++changes; });
        EffectsSystem::RegisterContext(line, &field, true);
        std::vector<double> applied;
        for (const Modifier& m : line.productionTime.modifiers) applied.push_back(m.amount);
        EXPECT_EQ(applied, expected);
        // One event per modifier, even for the amount 0, which leaves the value as it was.
        EXPECT_EQ(changes, count);
    }
}

TEST_F(EffectsSystemTest, EffectAddedAboveByAHandlerDuringRegistrationAppliesOnce) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    FieldHolder field;
    EffectsSystem::RegisterContext(field, &tower, true);
    EffectsSystem::AddEffect(MakeEffect({Fixed("prod_time", 1)}), nullptr);

    // The first inherited modifier makes a handler add another effect at the root: it reaches the
    // registering line through that addition, and not a second time from the registration.
    ProductHolder line("burger");
    auto late = MakeEffect({Mult("prod_time", 10)});
    // The handler runs again when its own effect changes the stat. The repeated add is then
    // ignored because the root already holds the effect, and that ends the recursion.
    line.productionTime.StatChanged.Add([&](double, double) { EffectsSystem::AddEffect(late, nullptr); });
    EffectsSystem::RegisterContext(line, &field, true);
    EXPECT_EQ(line.productionTime.modifiers.size(), 2u);
    // Applied twice, the late effect would give 300 instead of 30.
    EXPECT_EQ(line.productionTime.Value(), (2 + 1) * 10);
}

TEST_F(EffectsSystemTest, UnregisteredHoldersReceiveNothingAndKeepTheirModifiers) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor floor;
    floor.Register(tower);
    auto speed = MakeEffect({Mult("actorSpeed", 2)});
    EffectsSystem::AddEffect(speed, &floor.field);

    EffectsSystem::Unregister(floor.employee, false);
    EXPECT_FALSE(EffectsSystem::IsRegistered(floor.employee));
    EXPECT_EQ(floor.employee.actorSpeed.Value(), 3);  // stays as it was
    EffectsSystem::AddEffect(MakeEffect({Mult("actorSpeed", 10)}), &floor.field);
    EXPECT_EQ(floor.employee.actorSpeed.Value(), 3);
    // The field had two product lines and the employee; only the lines remain.
    EXPECT_EQ(EffectsSystem::GetContext(&floor.field)->SubContexts().size(), 2u);

    // Without keepChildren every context below leaves too; with it, they stay registered.
    Floor other;
    other.Register(tower);
    EffectsSystem::Unregister(other.field, false);
    EXPECT_FALSE(EffectsSystem::IsRegistered(other.lineA));
    EXPECT_FALSE(EffectsSystem::IsRegistered(other.employee));

    Floor kept;
    kept.Register(tower);
    EffectsSystem::Unregister(kept.field, true);
    EXPECT_TRUE(EffectsSystem::IsRegistered(kept.lineA));
    EffectsSystem::AddEffect(MakeEffect({Fixed("prod_time", 1)}), nullptr);  // the detached branch is out of reach
    // Line A is still registered, but its path to the root went through the field that left, so
    // its time stays at 2.
    EXPECT_EQ(kept.lineA.productionTime.Value(), 2);
    // The control case: this floor still hangs under the tower, and its time rises from 2 to 3, so
    // the root effect did go out.
    EXPECT_EQ(floor.lineA.productionTime.Value(), 3);
}

TEST_F(EffectsSystemTest, DestroyedHolderLeavesTheRegistry) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    FieldHolder field;
    EffectsSystem::RegisterContext(field, &tower, true);
    {
        // Nothing unregisters the customer explicitly. Leaving the scope must by itself take it
        // out of the registry and out of the field's list.
        ActorHolder customer;
        EffectsSystem::RegisterContext(customer, &field, true);
        // Tower, field and customer; the root context is not counted.
        EXPECT_EQ(EffectsSystem::RegisteredCount(), 3u);
    }
    EXPECT_EQ(EffectsSystem::RegisteredCount(), 2u);
    EXPECT_TRUE(EffectsSystem::GetContext(&field)->SubContexts().empty());
    // Effects after the destruction touch only live stats (the sanitizer build checks this).
    EffectsSystem::AddEffect(MakeEffect({Mult("actorSpeed", 2)}), &field);
}

TEST_F(EffectsSystemTest, HolderRegisteredByAStatHandlerGetsTheEffectOnce) {
    // The play field hires an employee when its employee count rises, inside the effect's pass.
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    FieldHolder field;
    EffectsSystem::RegisterContext(field, &tower, true);
    // Held by pointer because the registry keeps holder addresses, and a growing vector would move
    // holders stored by value.
    std::vector<std::unique_ptr<EmployeeHolder>> hired;
    field.employeeCount.StatChanged.Add([&](double, double current) {
        // The list starts empty and the count goes from 1 to 2, so this one event hires two
        // employees.
        while (static_cast<double>(hired.size()) < current) {
            hired.push_back(std::make_unique<EmployeeHolder>());
            EffectsSystem::RegisterContext(*hired.back(), &field, true);
        }
    });
    // The count comes first, so the employees register while the effect is still being applied.
    // They could get the speed modifier both by inheritance and from the rest of the pass; the
    // right result is 1.5 * 2 = 3, and applying it twice would give 6.
    auto manager = MakeEffect({Fixed("employee_count", 1), Mult("actorSpeed", 2)});
    EffectsSystem::AddEffect(manager, &field);
    ASSERT_EQ(hired.size(), 2u);
    for (const auto& e : hired) {
        EXPECT_EQ(e->actorSpeed.Value(), 3);
        EXPECT_EQ(e->actorSpeed.modifiers.size(), 1u);
    }
}

TEST_F(EffectsSystemTest, ClearTakesBackEverythingAndCanUnlinkEvents) {
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor floor;
    floor.Register(tower);
    EffectsSystem::AddEffect(MakeEffect({Fixed("max_floors", 1)}), nullptr);
    EffectsSystem::AddEffect(MakeEffect({Fixed("prod_time", 1)}), &floor.lineA);
    int changes = 0;
    floor.lineA.productionTime.StatChanged.Add([&](double, double) { ++changes; });

    // Passing true also disconnects the StatChanged handlers, so taking the modifiers back goes
    // unnoticed by them.
    EffectsSystem::Clear(true);
    EXPECT_EQ(tower._maxFloors.Value(), 10);
    EXPECT_EQ(floor.lineA.productionTime.Value(), 2);
    EXPECT_EQ(changes, 0);  // unlinked before the discards
    EXPECT_EQ(EffectsSystem::RegisteredCount(), 0u);
    EXPECT_TRUE(EffectsSystem::Root().GetSelfEffects().empty());
    EXPECT_TRUE(EffectsSystem::Root().SubContexts().empty());
    // Registering a holder that is still known throws, so this call succeeds only if Clear forgot
    // the tower.
    EffectsSystem::RegisterContext(tower, nullptr, true);  // forgotten: may register again
}

TEST_F(EffectsSystemTest, GameLoadFlowAppliesEachEffectOnceWithExactEventCounts) {
    // Tower, then per floor: play field, product lines (level + milestones), purchased upgrades,
    // employees, and last the manager's effect.
    auto globalMilestone = MakeEffect({Mult("prod_price", 2)});
    globalMilestone->forceGlobal = true;
    auto lineMilestone = MakeEffect({Mult("prod_time", 0.5)});
    auto upgradeForA = MakeEffect({Mult("prod_price", 3)}, "burger");
    auto managerEffect = MakeEffect({Mult("actorSpeed", 2), Mult("prod_time", 0.8), Fixed("employee_count", 1)});

    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    Floor floor;
    int priceEventsA = 0, priceEventsB = 0, speedEvents = 0;
    // The handlers are attached before any registration, so the counts include events caused by
    // inherited effects.
    floor.lineA.productPrice.StatChanged.Add([&](double, double) { ++priceEventsA; });
    floor.lineB.productPrice.StatChanged.Add([&](double, double) { ++priceEventsB; });
    floor.employee.actorSpeed.StatChanged.Add([&](double, double) { ++speedEvents; });

    EffectsSystem::RegisterContext(floor.field, &tower, true);
    EffectsSystem::RegisterContext(floor.lineA, &floor.field, true);
    // Sets the price to 10 and raises its first event. The upgrade cost ignores level 10, which is
    // above its maximum of 5.
    floor.lineA.SetLevel(10);
    EffectsSystem::AddEffect(globalMilestone, nullptr);
    EffectsSystem::AddEffect(lineMilestone, &floor.lineA);
    EffectsSystem::RegisterContext(floor.lineB, &floor.field, true);  // receives the global milestone
    floor.lineB.SetLevel(1);
    EffectsSystem::AddEffect(upgradeForA, &floor.field);
    // The effects inherited at this point have no actorSpeed modifier, so registering the employee
    // raises no speed event.
    EffectsSystem::RegisterContext(floor.employee, &floor.field, true);
    EffectsSystem::AddEffect(managerEffect, &floor.field);

    EXPECT_EQ(floor.lineA.productPrice.Value(), 10 * 2 * 3);
    EXPECT_EQ(floor.lineB.productPrice.Value(), 1 * 2);
    // Line A's time carries its own milestone as well as the manager's factor, 0.8 in all; line B
    // has only the manager's and ends at 1.6.
    EXPECT_DOUBLE_EQ(floor.lineA.productionTime.Value(), 2 * 0.5 * 0.8);
    EXPECT_DOUBLE_EQ(floor.lineB.productionTime.Value(), 2 * 0.8);
    EXPECT_EQ(floor.employee.actorSpeed.Value(), 3);
    EXPECT_EQ(floor.field.employeeCount.Value(), 2);
    EXPECT_EQ(priceEventsA, 3);  // level, global milestone, upgrade
    EXPECT_EQ(priceEventsB, 2);  // global milestone at registration, level
    EXPECT_EQ(speedEvents, 1);   // the manager only
}
