// The slot protocol of one sale seen from the desk, the station and the customer: which employee
// slot is open in which desk state, the request bubble, the station's animations and hand-over,
// the payment with its feedback, the tip draw, the customer's exit and the queue after a sale;
// the beats of the spawner, the customer and the employee; which product is drawn and where it
// is made; what a dormant station logs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using testsupport::kFrame;
using DeskState = idle::GridObjectCustomerService::GridObjectCustomerState;

namespace {

FloorSceneOptions OneCustomer() {
    FloorSceneOptions o;
    o.customerInterval = 1000;
    return o;
}

idle::CustomerActor* FirstCustomer(FloorScene& scene) {
    if (!scene.RunUntil([&] { return !scene.Customers().empty(); }, 4)) return nullptr;
    return scene.Customers().front();
}

TEST(ServiceLoop, TheDeskOpensItsEmployeeSlotsInTurnAndTheBubbleFollowsTheOrder) {
    FloorScene scene(OneCustomer());
    auto& desk = scene.Desk();
    desk.index = 2;  // the bubble rises two offset steps
    idle::ActionNode& greet = *desk.employeeGreetActionNode;
    idle::ActionNode& order = *desk.employeeRequestActionNode;
    idle::ActionNode& deliver = *desk.employeeDeliverActionNode;

    idle::CustomerActor* first = FirstCustomer(scene);
    ASSERT_NE(first, nullptr);
    engine::Ref<idle::CustomerActor> customer(first);
    idle::ProductRequestCanvas& bubble = *customer->productCanvas;
    const glm::vec3 bubbleHome = bubble.transform()->localPosition();

    struct Seen {
        DeskState state;
        bool greetOpen, orderOpen, deliverOpen;
    };
    std::vector<Seen> seen{{desk.state(), greet.isAvailable, order.isAvailable, deliver.isAvailable}};
    bool orderChecked = false, delivered = false, countChecked = false;
    double servedAt = -1;
    bool hiddenChecked = false;
    deliver.ActionPieceCompleted.Add([&](const idle::ActionEventParams&) { delivered = true; });

    while (customer && scene.Now() < 30) {
        scene.Step();
        if (desk.state() != seen.back().state) seen.push_back({desk.state(), greet.isAvailable, order.isAvailable, deliver.isAvailable});
        if (!customer) break;
        if (!orderChecked && order.isAvailable) {
            orderChecked = true;
            EXPECT_TRUE(customer->isCustomerGreeted);
            EXPECT_EQ(desk.state(), DeskState::CustomerRequest);
            for (idle::ActionNode* slot : {&order, &deliver}) {
                EXPECT_TRUE(slot->isAvailable);
                EXPECT_EQ(slot->productDefinition, customer->RequestedProduct());
                EXPECT_EQ(slot->occupationCapacity, 1);
                EXPECT_EQ(slot->totalActionCount, 1);
            }
            EXPECT_TRUE(bubble.gameObject()->activeSelf());
            EXPECT_EQ(bubble.itemIcon->sprite(), customer->RequestedProduct()->icon);
            EXPECT_EQ(bubble.countText->text(), "1");
            const glm::vec3 shift = bubble.transform()->localPosition() - bubbleHome;
            EXPECT_NEAR(shift.y, 0.5f, 1e-5f);
        }
        if (delivered && !countChecked) {
            countChecked = true;
            EXPECT_EQ(customer->requestCount, 0);
            EXPECT_EQ(bubble.countText->text(), "0");
        }
        if (customer->isCustomerServed && servedAt < 0) servedAt = scene.Now();
        // Its next check (0.1 s at most), then the 0.2 s pop-down.
        if (servedAt >= 0 && !hiddenChecked && scene.Now() >= servedAt + 0.1 + 0.2 + 2 * kFrame) {
            hiddenChecked = true;
            EXPECT_FALSE(bubble.gameObject()->activeSelf());
        }
    }
    EXPECT_TRUE(orderChecked) << "the order was never opened";
    EXPECT_TRUE(countChecked);
    EXPECT_TRUE(hiddenChecked);

    // One pass round the four states; the greet slot is open only while the desk waits for the
    // greeting, and no order can be taken before it.
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<DeskState> expected{DeskState::CustomerActorRequest, DeskState::CustomerWaitingArrival,
                                          DeskState::CustomerWaitForGreet, DeskState::CustomerRequest, DeskState::CustomerActorRequest};
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].state, expected[i]) << "step " << i;
    EXPECT_FALSE(seen[1].greetOpen);
    EXPECT_TRUE(seen[2].greetOpen);
    EXPECT_FALSE(seen[3].greetOpen);
    EXPECT_TRUE(greet.occupyingActors.empty());
    for (std::size_t i : {0u, 1u, 2u}) {
        EXPECT_FALSE(seen[i].orderOpen) << "step " << i;
        EXPECT_FALSE(seen[i].deliverOpen) << "step " << i;
    }
    EXPECT_FALSE(seen[4].greetOpen || seen[4].orderOpen || seen[4].deliverOpen);
}

TEST(ServiceLoop, TheStationAnimatesArrivalAndCompletionAndHandsTheItemOverFromItsOwnPlace) {
    FloorScene scene(OneCustomer());
    auto& station = scene.Station(0);
    auto& employee = scene.Employee(0);
    engine::Animator* animator = station.gridObjectAnimator.Get();
    ASSERT_NE(animator, nullptr);
    idle::ActionNode& slot = *station.employeeSupplyActionNode;
    int arrivals = 0, completions = 0;
    slot.ActorArrived.Add([&](idle::Actor* who) {
        ++arrivals;
        EXPECT_EQ(who, &employee);
        EXPECT_EQ(animator->TriggerCount("ActionStartTrigger"), 1u);
        EXPECT_EQ(animator->TriggerCount("ActionCompleteTrigger"), 0u);
    });
    slot.ActionCompleted.Add([&](const idle::ActionEventParams&) {
        ++completions;
        EXPECT_EQ(animator->TriggerCount("ActionCompleteTrigger"), 1u);
        idle::items::StackVisualizer& hands = *employee.inventoryVisualizer;
        ASSERT_EQ(hands.ItemCount(), 1);
        const auto& entry = hands.Entries().back();
        EXPECT_EQ(entry->config, scene.tea);
        EXPECT_FALSE(entry->placed) << "the item should fly in";
        const glm::vec3 at = entry->obj->transform()->position();
        EXPECT_NEAR(glm::distance(at, station.transform()->position()), 0.0f, 1e-4f);
    });
    ASSERT_TRUE(scene.RunUntil([&] { return completions > 0; }, 15));
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(employee.AnimatorFlag("isHolding"));
}

// Effects on the floor reach its actors' stats by name: the employees' "greetTime" and
// "actorSpeed" at once, and a customer made later from its creation. The greeting stays a
// zero-length action whatever "greetTime" says.
TEST(ServiceLoop, FloorEffectsReachTheActorsStatsAndTheGreetingStaysInstant) {
    FloorScene scene(OneCustomer());
    auto& employee = scene.Employee(0);
    using testsupport::detail::Add;
    using testsupport::detail::Mult;
    Kavo::EffectsSystem::EffectsSystem::AddEffect(
        testsupport::detail::MakeEffect("slow greeting, quick feet", "", {Add("greetTime", 2), Mult("actorSpeed", 2)}), scene.field);
    EXPECT_DOUBLE_EQ(employee.greetTime.Value(), 2.0);
    EXPECT_DOUBLE_EQ(employee.actorSpeed.Value(), 4.0);

    idle::ActionNode& greet = *scene.Desk().employeeGreetActionNode;
    double arrived = -1, greeted = -1;
    greet.ActorArrived.Add([&](idle::Actor*) { arrived = scene.Now(); });
    greet.ActionCompleted.Add([&](const idle::ActionEventParams&) { greeted = scene.Now(); });
    idle::CustomerActor* customer = FirstCustomer(scene);
    ASSERT_NE(customer, nullptr);
    EXPECT_DOUBLE_EQ(customer->actorSpeed.Value(), 4.0);
    ASSERT_TRUE(scene.RunUntil([&] { return greeted >= 0; }, 10));
    ASSERT_GE(arrived, 0);
    EXPECT_NEAR(greeted - arrived, kFrame, 1e-9);
}

// The HUD's money text, as a probe.
struct MoneyTexts : IMoneyFeedback {
    std::vector<std::pair<double, glm::vec3>> shown;
    void ShowEarned(double amount, float x, float y, float z) override { shown.emplace_back(amount, glm::vec3(x, y, z)); }
};

TEST(ServiceLoop, APaidCustomerTipsByChanceThenShrinksAwayAndItsGoodsGoBackToThePool) {
    struct Case {
        double priceFactor;
        double tipProbability;
        int payments;
        int tips;
    };
    const std::vector<Case> cases{{1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("price x" + std::to_string(c.priceFactor) + ", tip " + std::to_string(c.tipProbability));
        FloorSceneOptions o = OneCustomer();
        o.tipProbability = c.tipProbability;
        MoneyTexts texts;  // outlives the scene that calls it
        FloorScene scene(o);
        scene.gameManager->hooks.moneyFeedback = &texts;
        if (c.priceFactor != 1)
            scene.field->GetContainer(0)->productPrice.AddModifier(testsupport::detail::Mult("prod_price", c.priceFactor), true);
        const double price = scene.field->GetProductPrice(scene.tea.get());

        std::vector<double> payments;
        CurrentGame::CurrencyChanged.Add([&](double previous, double current) { payments.push_back(current - previous); });
        idle::CustomerActor* first = FirstCustomer(scene);
        ASSERT_NE(first, nullptr);
        engine::Ref<idle::CustomerActor> customer(first);
        ASSERT_TRUE(scene.RunUntil([&] { return customer->Paid(); }, 20));
        const glm::vec3 at = customer->transform()->position();
        EXPECT_EQ(customer->inventoryVisualizer->ItemCount(), 1);
        const std::size_t teaItems = idle::items::ItemPool::ItemCount(scene.tea.get());

        // Paid exactly once, with the money text at the customer, unless there was nothing to pay.
        ASSERT_EQ(payments.size(), static_cast<std::size_t>(c.payments));
        ASSERT_EQ(texts.shown.size(), static_cast<std::size_t>(c.payments));
        if (c.payments) {
            EXPECT_DOUBLE_EQ(payments[0], price);
            EXPECT_DOUBLE_EQ(texts.shown[0].first, price);
            EXPECT_NEAR(glm::distance(texts.shown[0].second, at), 0.0f, 1e-4f);
        }
        EXPECT_EQ(engine::Haptics::Count(engine::HapticKind::Light), static_cast<std::size_t>(c.payments));
        EXPECT_EQ(static_cast<int>(engine::FindObjectsOfType<idle::SimpleCollectible>().size()), c.tips);

        // The poof stays where the customer stood, without a turn.
        int poofs = 0;
        for (engine::ParticleSystem* p : engine::FindObjectsOfType<engine::ParticleSystem>()) {
            if (p->transform()->parent()) continue;  // the employees' sleep particles
            ++poofs;
            EXPECT_NEAR(glm::distance(p->transform()->position(), at), 0.0f, 1e-4f);
            EXPECT_EQ(p->transform()->rotation(), glm::quat(1, 0, 0, 0));
        }
        EXPECT_EQ(poofs, 1);

        // It shrinks for 0.2 s (the in-back ease first swells a little), then goes; the item it
        // held returns to the pool instead of going down with it.
        scene.Run(0.15);
        ASSERT_TRUE(customer);
        EXPECT_LT(customer->transform()->localScale().x, 0.9f);
        scene.Run(0.1);
        EXPECT_FALSE(customer);
        EXPECT_EQ(idle::items::ItemPool::ItemCount(scene.tea.get()), teaItems);
    }
}

// A full desk, then sales: right after each reset every customer slot that no waiting customer
// holds is free, and a customer only ever moves to a slot strictly closer than the one it holds
// (two queue slots lie at distance 3; a free one of them is never taken by the other's holder).
TEST(ServiceLoop, AfterASaleTheUnheldSlotsAreFreeAndCustomersOnlyMoveCloser) {
    FloorSceneOptions o;
    o.customerInterval = 0.5;
    o.employeeCount = 1;
    FloorScene scene(o);
    auto& desk = scene.Desk();
    std::vector<idle::ActionNode*> customerSlots{desk.customerRequestActionNode.Get()};
    for (const auto& q : desk.customerQueueActionNodes) customerSlots.push_back(q.Get());

    std::map<std::uint64_t, idle::ActionNode*> lastHeld;  // by id: addresses are reused
    int moves = 0, equalMovesOffered = 0, resetsChecked = 0;
    DeskState previous = desk.state();
    while (scene.Now() < 90) {
        scene.Step();
        const auto customers = scene.Customers();
        for (idle::CustomerActor* c : customers) {
            idle::ActionNode* node = c->HeldNode();
            if (!node) continue;
            auto [it, fresh] = lastHeld.try_emplace(c->GetInstanceID(), node);
            if (!fresh && it->second != node) {
                ++moves;
                EXPECT_LT(node->OffsetManhattanDist(), it->second->OffsetManhattanDist());
                it->second = node;
            }
            // A free slot as far as the one held is on offer: it must be left alone.
            idle::ActionNode* offered = desk.NextAvailableCustomerNode();
            if (!c->isCustomerServed && offered && offered != node && offered->OffsetManhattanDist() == node->OffsetManhattanDist())
                ++equalMovesOffered;
        }
        if (previous == DeskState::CustomerRequest && desk.state() == DeskState::CustomerActorRequest) {
            ++resetsChecked;
            for (idle::ActionNode* slot : customerSlots) {
                const idle::CustomerActor* holder = nullptr;
                for (idle::CustomerActor* c : customers)
                    if (c->HeldNode() == slot && !c->isCustomerServed) holder = c;
                if (holder) {
                    ASSERT_EQ(slot->occupyingActors.size(), 1u);
                    EXPECT_EQ(slot->occupyingActors.front().Get(), holder);
                } else {
                    EXPECT_TRUE(slot->IsFree()) << "slot at distance " << slot->OffsetManhattanDist();
                }
            }
        }
        previous = desk.state();
    }
    EXPECT_GT(resetsChecked, 5);
    EXPECT_GT(moves, 5);
    EXPECT_GT(equalMovesOffered, 0) << "the floor never offered an equally far slot";
}

// The desk listens to each slot only in the state that waits for it, so its handlers do not pile
// up over many sales: the request slot's arrival only while the arrival is awaited, the greet and
// deliver completions at most once besides the customers still waiting on them.
TEST(ServiceLoop, TheDeskStopsListeningToASlotWhenItLeavesTheStateThatWaitsForIt) {
    FloorSceneOptions o;
    o.customerInterval = 0.5;
    o.employeeCount = 2;
    FloorScene scene(o);
    auto& desk = scene.Desk();
    idle::ActionNode& request = *desk.customerRequestActionNode;
    idle::ActionNode& greet = *desk.employeeGreetActionNode;
    idle::ActionNode& deliver = *desk.employeeDeliverActionNode;
    int sales = 0, worst = 0;
    CurrentGame::CurrencyChanged.Add([&](double, double) { ++sales; });
    while (scene.Now() < 60) {
        scene.Step();
        const DeskState state = desk.state();
        std::size_t waiting = 0;  // customers that may still listen to the desk's slots
        for (idle::CustomerActor* c : scene.Customers())
            if (!c->Paid()) ++waiting;
        EXPECT_EQ(request.ActorArrived.Count(), state == DeskState::CustomerWaitingArrival ? 1u : 0u);
        const std::size_t greetBound = (state == DeskState::CustomerWaitForGreet ? 1u : 0u) + waiting;
        const std::size_t deliverBound = (state == DeskState::CustomerRequest ? 1u : 0u) + waiting;
        EXPECT_LE(greet.ActionCompleted.Count(), greetBound);
        EXPECT_LE(deliver.ActionCompleted.Count(), deliverBound);
        EXPECT_LE(deliver.ActionPieceCompleted.Count(), waiting);
        worst = std::max(worst, static_cast<int>(greet.ActionCompleted.Count() + deliver.ActionCompleted.Count()));
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GE(sales, 5);  // enough rounds for leftover handlers to show
    EXPECT_GT(worst, 0);
}

// The test layout with its customer entry moved from (0, 0) to (2, 0).
std::string EntryAtTwoZero() {
    LevelData layout = ReadLevelData(testsupport::TestLayoutText(), "test layout");
    for (GridObjectData& entry : layout.gridObjects)
        if (entry.gridObjectType == GridObjectType::CustomerEnter) entry.col = 2;
    return WriteLevelData(layout);
}

TEST(ServiceLoop, ACustomerStartsOnTheEntryCellFacingTheStreetAndQueuesAfterAPause) {
    FloorSceneOptions o = OneCustomer();
    o.layout = EntryAtTwoZero();
    FloorScene scene(o);
    EXPECT_EQ(scene.Actors().customerGenColIdx, 2);
    EXPECT_EQ(scene.Actors().customerGenRowIdx, 0);
    idle::CustomerActor* first = FirstCustomer(scene);
    ASSERT_NE(first, nullptr);
    engine::Ref<idle::CustomerActor> customer(first);
    const double created = scene.Now();
    EXPECT_EQ(customer->actorPlacementData, idle::Cell(2, 0));
    EXPECT_EQ(customer->gridSpawnIdx, idle::Cell(2, 0));
    EXPECT_EQ(customer->transform()->localPosition(), scene.field->GetGridLocalPosition(2, 0));
    // Along -z, upright, wherever the floor is.
    EXPECT_GT(glm::dot(customer->transform()->forward(), glm::vec3(0, 0, -1)), 0.999f);
    EXPECT_EQ(customer->skinParent->childCount(), 1);

    // It takes no slot for 0.3 s, then the free request slot.
    ASSERT_TRUE(scene.RunUntil([&] { return customer->HeldNode() != nullptr; }, 1));
    EXPECT_NEAR(scene.Now() - created, 0.3, kFrame + 1e-9);
    EXPECT_EQ(customer->HeldNode(), scene.Desk().customerRequestActionNode.Get());
}

// The spawner keeps its beat while the desk is full: it looks again one interval later, not as
// soon as a slot frees.
TEST(ServiceLoop, ArrivalsKeepTheIntervalWhileTheDeskIsFull) {
    FloorSceneOptions o;
    o.customerInterval = 0.5;
    FloorScene scene(o);
    std::vector<double> made;
    std::set<std::uint64_t> known;  // by id: addresses are reused
    while (scene.Now() < 40) {
        scene.Step();
        for (idle::CustomerActor* c : scene.Customers())
            if (known.insert(c->GetInstanceID()).second) made.push_back(scene.Now());
    }
    ASSERT_GT(made.size(), 5u);
    bool waitedForRoom = false;
    for (std::size_t i = 1; i < made.size(); ++i) {
        const double beats = (made[i] - made[i - 1]) / o.customerInterval;
        EXPECT_NEAR(beats, std::round(beats), kFrame / o.customerInterval + 1e-9) << "arrival " << i;
        if (std::round(beats) > 1) waitedForRoom = true;
    }
    EXPECT_TRUE(waitedForRoom) << "the desk never filled";
}

// An employee looks for work again 0.1 s after a greeting and 0.2 s after a hand-over. The test
// opens the next piece of work the moment the last one completes.
TEST(ServiceLoop, TheEmployeePausesATenthAfterGreetingAndTwoTenthsAfterHandingOver) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    auto& desk = scene.Desk();
    auto& employee = scene.Employee(0);
    idle::ActionNode& greet = *desk.employeeGreetActionNode;
    idle::ActionNode& order = *desk.employeeRequestActionNode;
    idle::ActionNode& deliver = *desk.employeeDeliverActionNode;
    double greeted = -1, delivered = -1;
    greet.ActionCompleted.Add([&](const idle::ActionEventParams&) {
        if (greeted >= 0) return;
        greeted = scene.Now();
        for (idle::ActionNode* slot : {&order, &deliver}) {
            slot->productDefinition = scene.tea;
            slot->isAvailable = true;
        }
    });
    deliver.ActionCompleted.Add([&](const idle::ActionEventParams&) {
        delivered = scene.Now();
        greet.ClearNode();
        greet.isAvailable = true;
    });
    scene.Run(1);
    greet.isAvailable = true;

    ASSERT_TRUE(scene.RunUntil([&] { return greeted >= 0; }, 5));
    ASSERT_TRUE(scene.RunUntil([&] { return !order.occupyingActors.empty(); }, 1));
    EXPECT_NEAR(scene.Now() - greeted, 0.1, kFrame + 1e-9);
    EXPECT_EQ(employee.CurrentTask(), idle::EmployeeActor::Task::Serving);

    ASSERT_TRUE(scene.RunUntil([&] { return delivered >= 0; }, 10));
    ASSERT_TRUE(scene.RunUntil([&] { return !greet.occupyingActors.empty(); }, 1));
    EXPECT_NEAR(scene.Now() - delivered, 0.2, kFrame + 1e-9);
    EXPECT_EQ(employee.CurrentTask(), idle::EmployeeActor::Task::Greeting);
}

// A second tea station at (5, 3), its slot at (5, 2).
std::string TwoTeaStations() {
    LevelData layout = ReadLevelData(testsupport::TestLayoutText(), "test layout");
    for (const GridObjectData& entry : std::vector<GridObjectData>(layout.gridObjects)) {
        if (!entry.prefabName || *entry.prefabName != "Test/Supply" || entry.index != 0) continue;
        GridObjectData copy = entry;
        copy.col = 5;
        copy.row = 3;
        layout.gridObjects.push_back(copy);
    }
    return WriteLevelData(layout);
}

TEST(ServiceLoop, ACustomerDrawsAmongTheDistinctProductsNotAmongTheSlots) {
    FloorSceneOptions o = OneCustomer();
    o.layout = TwoTeaStations();
    o.initialLevels = {1, 1};
    FloorScene scene(o);
    const auto& slots = scene.Actors().Nodes(ActionType::EmployeeSupply);
    ASSERT_EQ(slots.size(), 3u);
    int teaSlots = 0;
    for (const auto& slot : slots) teaSlots += slot->productDefinition == scene.tea;
    ASSERT_EQ(teaSlots, 2);

    idle::CustomerActor* customer = FirstCustomer(scene);
    ASSERT_NE(customer, nullptr);
    int tea = 0, cake = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const idle::ProductDefinitionBasePtr pick = customer->DecideOnRequest();
        if (pick == scene.tea) ++tea;
        else if (pick == scene.cake) ++cake;
    }
    EXPECT_EQ(tea + cake, draws);
    EXPECT_NEAR(static_cast<double>(tea) / draws, 0.5, 0.04);  // two tea slots would make it 2/3
}

// Two products on sale: each order is made at a station of its own product, so every customer
// leaves with exactly the item it asked for.
TEST(ServiceLoop, EveryOrderIsMadeAtAStationOfItsProduct) {
    FloorSceneOptions o;
    o.initialLevels = {1, 1};
    o.customerInterval = 1;
    o.employeeCount = 2;
    FloorScene scene(o);
    std::map<const idle::ProductDefinitionBase*, int> sold;
    std::set<std::uint64_t> checked;  // by id: addresses are reused
    for (int station : {0, 1}) {
        idle::ActionNode& slot = *scene.Station(station).employeeSupplyActionNode;
        slot.ActorArrived.Add([&scene, &slot](idle::Actor* who) {
            // The order this employee holds is for the product of the slot it came to.
            const idle::ActionNode* held = nullptr;
            for (const auto& order : scene.Actors().Nodes(ActionType::EmployeeRequest))
                for (const auto& holder : order->occupyingActors)
                    if (holder.Get() == who) held = order.Get();
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->productDefinition, slot.productDefinition);
        });
    }
    while (scene.Now() < 90) {
        scene.Step();
        for (idle::CustomerActor* c : scene.Customers()) {
            if (!c->Paid() || !checked.insert(c->GetInstanceID()).second) continue;
            const idle::items::StackVisualizer& goods = *c->inventoryVisualizer;
            ASSERT_EQ(goods.ItemCount(), 1);
            EXPECT_EQ(goods.Entries().front()->config, c->RequestedProduct());
            ++sold[c->RequestedProduct().get()];
        }
    }
    EXPECT_GT(sold[scene.tea.get()], 0);
    EXPECT_GT(sold[scene.cake.get()], 0);
}

TEST(ServiceLoop, WithNothingLeftToDoTheEmployeeWalksBackToItsStartCellAndSleepsThere) {
    FloorScene scene(OneCustomer());
    auto& employee = scene.Employee(0);
    const idle::Cell home = employee.gridSpawnIdx;
    idle::CustomerActor* first = FirstCustomer(scene);
    ASSERT_NE(first, nullptr);
    engine::Ref<idle::CustomerActor> customer(first);
    ASSERT_TRUE(scene.RunUntil([&] { return employee.CurrentTask() == idle::EmployeeActor::Task::Serving; }, 10));
    EXPECT_FALSE(employee.IsSleeping());
    ASSERT_TRUE(scene.RunUntil([&] { return employee.actorPlacementData != home; }, 5));
    ASSERT_TRUE(scene.RunUntil([&] { return !customer; }, 20));
    ASSERT_TRUE(scene.RunUntil([&] { return employee.IsSleeping(); }, 10));
    EXPECT_EQ(employee.actorPlacementData, home);
    EXPECT_FALSE(employee.IsMoving());
    EXPECT_FALSE(employee.AnimatorFlag("IsWalking"));
    EXPECT_TRUE(employee.AnimatorFlag("IsSleeping"));
    EXPECT_TRUE(employee.sleepingParticle->isPlaying());
}

// What a station says when it goes dormant and when it wakes: the grid object's own line first,
// then the station's; on activation its slot registers before it is revealed.
TEST(ServiceLoop, ADormantStationLogsItsHidingAndItsActivationInOrder) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    const auto& lines = scene.log.Lines();
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == text) return static_cast<long>(i);
        return -1L;
    };
    const long hidden = at("Test/Supply hidden");
    ASSERT_GE(hidden, 0);
    ASSERT_LT(static_cast<std::size_t>(hidden + 1), lines.size());
    EXPECT_EQ(lines[static_cast<std::size_t>(hidden) + 1].text, "HIDDEN");
    EXPECT_GE(at("Test/Desk revealed"), 0);

    scene.log.Clear();
    scene.field->GetContainer(1)->IncrementLevel();
    std::vector<std::string> said;
    for (const engine::LogLine& line : lines)
        if (line.text == "EmployeeSupply init" || line.text == "ACTIVATED" || line.text.ends_with(" revealed") ||
            line.text.ends_with(" hidden") || line.text == "HIDDEN")
            said.push_back(line.text);
    EXPECT_EQ(said, (std::vector<std::string>{"EmployeeSupply init", "ACTIVATED", "Test/Supply revealed"}));
}

}  // namespace
