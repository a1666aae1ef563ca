// The road of one sale on a test floor, stepped frame by frame: arrivals, queueing, greeting,
// production, delivery, payment and the desk's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using testsupport::kFrame;
using DeskState = idle::GridObjectCustomerService::GridObjectCustomerState;
using Task = idle::EmployeeActor::Task;

namespace {

// What happened when, on one floor.
struct Timeline {
    std::vector<std::pair<std::string, double>> events;

    void Add(const std::string& what, double at) { events.emplace_back(what, at); }
    double First(const std::string& what) const {
        for (const auto& [w, t] : events)
            if (w == what) return t;
        return -1;
    }
    std::size_t Count(const std::string& what) const {
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == what; }));
    }
};

TEST(FloorService, FirstCustomerArrivesBetweenTwoAndThreeSecondsThenOnePerInterval) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        FloorSceneOptions o;
        o.seed = seed;
        o.customerInterval = 1.5;
        FloorScene scene(o);
        std::vector<double> arrivals;
        std::size_t seen = 0;
        while (scene.Now() < 7.0) {
            scene.Step();
            const std::size_t now = scene.Customers().size();
            if (now > seen) arrivals.push_back(scene.Now());
            seen = std::max(seen, now);
        }
        ASSERT_GE(arrivals.size(), 3u) << "seed " << seed;
        EXPECT_GE(arrivals[0], 2.0 - 1e-9) << "seed " << seed;
        EXPECT_LE(arrivals[0], 3.0 + kFrame) << "seed " << seed;
        EXPECT_NEAR(arrivals[1] - arrivals[0], 1.5, kFrame + 1e-9) << "seed " << seed;
        EXPECT_NEAR(arrivals[2] - arrivals[1], 1.5, kFrame + 1e-9) << "seed " << seed;
    }
}

// One customer, one employee: every step of the sale in order, the price paid once, the desk
// open again afterwards.
TEST(FloorService, OneSaleRunsInOrderPaysThePriceOnceAndResetsTheDesk) {
    FloorSceneOptions o;
    o.customerInterval = 1000;  // a single customer
    FloorScene scene(o);
    auto& desk = scene.Desk();
    auto& station = scene.Station(0);
    auto& employee = scene.Employee(0);
    Timeline t;
    std::vector<double> payments;
    CurrentGame::CurrencyChanged.Add([&](double previous, double current) { payments.push_back(current - previous); });
    desk.customerRequestActionNode->ActorArrived.Add([&](idle::Actor*) { t.Add("customer at desk", scene.Now()); });
    desk.employeeGreetActionNode->ActionCompleted.Add([&](const idle::ActionEventParams&) { t.Add("greeted", scene.Now()); });
    station.employeeSupplyActionNode->ActorArrived.Add([&](idle::Actor*) { t.Add("at station", scene.Now()); });
    station.employeeSupplyActionNode->ActionCompleted.Add([&](const idle::ActionEventParams& p) {
        t.Add("made", scene.Now());
        EXPECT_EQ(p.product, scene.tea);
        EXPECT_EQ(p.originActor.Get(), &employee);
    });
    desk.employeeDeliverActionNode->ActorArrived.Add([&](idle::Actor*) { t.Add("at deliver slot", scene.Now()); });
    desk.employeeDeliverActionNode->ActionPieceCompleted.Add([&](const idle::ActionEventParams&) { t.Add("handed over", scene.Now()); });

    idle::CustomerActor* customer = nullptr;
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Customers().empty(); }, 4));
    customer = scene.Customers().front();
    engine::Ref<idle::CustomerActor> customerRef(customer);
    std::vector<Task> tasks;
    bool sawItemAtFront = false;
    while (scene.Now() < 30 && customerRef) {
        scene.Step();
        if (tasks.empty() || tasks.back() != employee.CurrentTask()) tasks.push_back(employee.CurrentTask());
        if (customerRef && customerRef->inventoryVisualizer->ItemCount() == 1) {
            sawItemAtFront = customerRef->inventoryVisualizer->Entries().front()->config == scene.tea;
        }
    }
    ASSERT_FALSE(customerRef) << "the customer never left";

    // In order: arrival, greeting, production, hand-over, payment.
    const double arrived = t.First("customer at desk"), greeted = t.First("greeted"), atStation = t.First("at station"),
                 made = t.First("made"), handed = t.First("handed over");
    ASSERT_GT(arrived, 0);
    EXPECT_LT(arrived, greeted);
    EXPECT_LT(greeted, atStation);
    EXPECT_LT(atStation, made);
    EXPECT_LT(made, handed);
    EXPECT_NEAR(made - atStation, 2.0, 2 * kFrame);  // production time of product 0
    EXPECT_EQ(t.Count("greeted"), 1u);
    EXPECT_EQ(t.Count("handed over"), 1u);
    EXPECT_TRUE(sawItemAtFront);
    // The employee greeted first, then served, then went idle again.
    const std::vector<Task> expected{Task::Greeting, Task::Serving, Task::Idle};
    auto it = std::search(tasks.begin(), tasks.end(), expected.begin(), expected.end());
    EXPECT_NE(it, tasks.end());

    ASSERT_EQ(payments.size(), 1u);
    EXPECT_DOUBLE_EQ(payments[0], scene.field->GetProductPrice(scene.tea.get()));
    EXPECT_DOUBLE_EQ(payments[0], 5.0);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
    EXPECT_EQ(scene.gameManager->stats.sales, 1);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticKind::Light), 1u);

    // The desk is open for the next customer and its employee slots are closed and empty.
    EXPECT_EQ(desk.state(), DeskState::CustomerActorRequest);
    EXPECT_TRUE(desk.customerRequestActionNode->IsFree());
    for (const auto& q : desk.customerQueueActionNodes) EXPECT_TRUE(q->IsFree());
    for (idle::ActionNode* slot :
         {desk.employeeGreetActionNode.Get(), desk.employeeRequestActionNode.Get(), desk.employeeDeliverActionNode.Get()}) {
        EXPECT_FALSE(slot->isAvailable);
        EXPECT_TRUE(slot->occupyingActors.empty());
    }
    EXPECT_EQ(employee.inventoryVisualizer->ItemCount(), 0);
}

TEST(FloorService, AProductTakingTwoSecondsKeepsTheEmployeeAtTheStationForTwoSecondsPlusTheFlight) {
    for (float anim : {0.5f, 0.25f}) {
        FloorSceneOptions o;
        o.customerInterval = 1000;
        o.animDuration = anim;
        FloorScene scene(o);
        auto& employee = scene.Employee(0);
        const idle::Cell slot = scene.Station(0).employeeSupplyActionNode->gridIdx();
        double arrived = -1, left = -1;
        scene.Station(0).employeeSupplyActionNode->ActorArrived.Add([&](idle::Actor*) { arrived = scene.Now(); });
        while (scene.Now() < 20 && left < 0) {
            scene.Step();
            if (arrived >= 0 && employee.actorPlacementData == slot && employee.IsMoving()) left = scene.Now();
        }
        ASSERT_GE(arrived, 0);
        ASSERT_GE(left, 0);
        const double stay = left - arrived;
        EXPECT_GE(stay, 2.0 + anim - 1e-9) << "flight " << anim;
        EXPECT_LE(stay, 2.0 + anim + 3 * kFrame) << "flight " << anim;
    }
}

// A busy floor: every customer only ever moves to a slot closer to the desk than its own, no slot
// holds two customers, and every sale pays the price of what was ordered.
TEST(FloorService, QueuedCustomersMoveOnlyToCloserSlotsAndTheFloorEarnsMoney) {
    FloorSceneOptions o;
    o.customerInterval = 0.5;
    o.employeeCount = 2;
    FloorScene scene(o);
    auto& desk = scene.Desk();
    // By instance id: a new customer may be made where a gone one was.
    std::map<std::uint64_t, std::vector<int>> held;
    int violations = 0;
    int maxQueued = 0;
    std::vector<double> payments;
    CurrentGame::CurrencyChanged.Add([&](double previous, double current) { payments.push_back(current - previous); });
    while (scene.Now() < 60) {
        scene.Step();
        std::map<const idle::ActionNode*, int> holders;
        int queued = 0;
        for (idle::CustomerActor* c : scene.Customers()) {
            idle::ActionNode* node = c->HeldNode();
            if (!node || c->isCustomerServed) continue;
            ++queued;
            auto& seq = held[c->GetInstanceID()];
            if (seq.empty() || seq.back() != node->OffsetManhattanDist()) seq.push_back(node->OffsetManhattanDist());
            if (++holders[node] > 1) ++violations;
        }
        maxQueued = std::max(maxQueued, queued);
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(maxQueued, 4) << "the queue never filled";
    int movedUp = 0;
    for (const auto& [customer, seq] : held) {
        for (std::size_t i = 1; i < seq.size(); ++i) EXPECT_LT(seq[i], seq[i - 1]);
        if (seq.size() > 1) ++movedUp;
    }
    EXPECT_GT(movedUp, 3);
    ASSERT_GE(payments.size(), 5u);
    for (double p : payments) EXPECT_DOUBLE_EQ(p, 5.0);
    EXPECT_EQ(scene.gameManager->stats.sales, static_cast<std::int64_t>(payments.size()));
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0 * static_cast<double>(payments.size()));
    (void)desk;
}

TEST(FloorService, AnEmployeeGreetsBeforeItServesAnOpenOrder) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    auto& desk = scene.Desk();
    auto& employee = scene.Employee(0);
    scene.Run(1);
    // A customer waits to be greeted while another order is open.
    desk.employeeGreetActionNode->isAvailable = true;
    idle::ActionNode& order = *desk.employeeRequestActionNode;
    order.isAvailable = true;
    order.productDefinition = scene.tea;
    scene.Run(0.15);  // the employee looks for work every 0.1 s
    EXPECT_EQ(employee.CurrentTask(), Task::Greeting);
    ASSERT_EQ(desk.employeeGreetActionNode->occupyingActors.size(), 1u);
    EXPECT_EQ(desk.employeeGreetActionNode->occupyingActors.front().Get(), &employee);
    EXPECT_FALSE(desk.employeeGreetActionNode->isAvailable);
    EXPECT_TRUE(order.occupyingActors.empty());
}

TEST(FloorService, AnIdleEmployeeOnItsStartCellSleepsAtOnceAndWakesForWork) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    auto& employee = scene.Employee(0);
    scene.Run(0.5 + kFrame);
    EXPECT_TRUE(employee.IsSleeping());
    EXPECT_TRUE(employee.AnimatorFlag("IsSleeping"));
    EXPECT_TRUE(employee.sleepingParticle->isPlaying());
    for (const auto& animator : employee.Animators()) EXPECT_TRUE(animator->GetBool("IsSleeping"));
    scene.Desk().employeeGreetActionNode->isAvailable = true;
    scene.Run(0.2);
    EXPECT_FALSE(employee.IsSleeping());
    EXPECT_FALSE(employee.AnimatorFlag("IsSleeping"));
    EXPECT_FALSE(employee.sleepingParticle->isPlaying());
}

// A sleeping employee looks for work on a 0.1 s beat from the moment it fell asleep: work that
// comes up between two looks is taken at the next one, not at once and not later.
TEST(FloorService, ASleepingEmployeeTakesWorkAtTheNextLookOfItsBeat) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    auto& employee = scene.Employee(0);
    ASSERT_TRUE(scene.RunUntil([&] { return employee.IsSleeping(); }, 1));
    const double asleep = scene.Now();  // the frame of the look that found nothing
    scene.Run(0.33);                   // a few empty looks go by
    scene.Desk().employeeGreetActionNode->isAvailable = true;
    const double offered = scene.Now();
    ASSERT_TRUE(scene.RunUntil([&] { return employee.CurrentTask() == Task::Greeting; }, 1));
    // The looks fall at asleep + 0.1 k (each on the first frame at or after its time).
    const double beat = asleep + 0.1 * std::ceil((offered - asleep) / 0.1 + 1e-9);
    EXPECT_GE(scene.Now(), beat - 1e-9);
    EXPECT_LT(scene.Now(), beat + kFrame);
}

// Work that comes up while the employee walks back to its start cell is found by the first look
// after it arrives, although nothing changes on the floor from then on.
TEST(FloorService, WorkThatCameUpDuringTheWalkHomeIsTakenAtTheFirstLookThere) {
    FloorSceneOptions o;
    o.customerInterval = 1000;
    FloorScene scene(o);
    auto& employee = scene.Employee(0);
    const idle::Cell home = employee.gridSpawnIdx;
    ASSERT_TRUE(scene.RunUntil([&] { return employee.CurrentTask() == Task::Serving; }, 10));
    ASSERT_TRUE(scene.RunUntil([&] { return employee.CurrentTask() == Task::Idle && employee.IsMoving(); }, 20));
    ASSERT_NE(employee.actorPlacementData, home);
    scene.Desk().employeeGreetActionNode->isAvailable = true;
    ASSERT_TRUE(scene.RunUntil([&] { return employee.IsSleeping(); }, 10));
    const double asleep = scene.Now();
    ASSERT_TRUE(scene.RunUntil([&] { return employee.CurrentTask() == Task::Greeting; }, 1));
    EXPECT_NEAR(scene.Now() - asleep, 0.1, kFrame);
}

// Product 1 starts at level 0: its station is dormant until the product reaches level 1, and
// from then on customers order it and pay its own price.
TEST(FloorService, ADormantStationWorksFromLevelOne) {
    FloorSceneOptions o;
    o.customerInterval = 1;
    o.employeeCount = 2;
    FloorScene scene(o);
    auto& station = scene.Station(1);
    EXPECT_FALSE(station.Active());
    EXPECT_EQ(scene.Actors().Nodes(ActionType::EmployeeSupply).size(), 1u);
    EXPECT_TRUE(scene.log.Contains("HIDDEN"));
    EXPECT_FALSE(station.employeeSupplyActionNode->isAvailable);

    ASSERT_TRUE(scene.RunUntil([] { return CurrentGame::money() > 0; }, 20));
    scene.field->GetContainer(1)->IncrementLevel();
    EXPECT_TRUE(station.Active());
    EXPECT_TRUE(scene.log.Contains("ACTIVATED"));
    ASSERT_EQ(scene.Actors().Nodes(ActionType::EmployeeSupply).size(), 2u);
    EXPECT_EQ(scene.Actors().Nodes(ActionType::EmployeeSupply)[1].Get(), station.employeeSupplyActionNode.Get());
    EXPECT_TRUE(station.employeeSupplyActionNode->isAvailable);
    EXPECT_EQ(station.employeeSupplyActionNode->productDefinition, scene.cake);

    // A cake sells for 5 x 20 at level 1.
    const double cakePrice = scene.field->GetProductPrice(scene.cake.get());
    EXPECT_DOUBLE_EQ(cakePrice, 100.0);
    int cakeSales = 0;
    CurrentGame::CurrencyChanged.Add([&](double previous, double current) {
        if (current - previous == cakePrice) ++cakeSales;
    });
    scene.Run(60);
    EXPECT_GT(cakeSales, 0);
}

// Nothing to sell: the customer leaves at once without paying, and the floor stays sound.
TEST(FloorService, ACustomerOnAFloorWithEveryStationDormantLeavesWithoutPaying) {
    FloorSceneOptions o;
    o.initialLevels = {0, 0};
    o.customerInterval = 1;
    FloorScene scene(o);
    int changes = 0;
    CurrentGame::CurrencyChanged.Add([&](double, double) { ++changes; });
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Customers().empty(); }, 4));
    engine::Ref<idle::CustomerActor> customer(scene.Customers().front());
    scene.Run(0.6);
    EXPECT_FALSE(customer);
    scene.Run(20);
    EXPECT_LE(scene.Customers().size(), 1u);  // they do not pile up
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(scene.Desk().OccupiedCustomerNodeCount(), 0);
    EXPECT_EQ(scene.log.CountLevel(engine::LogLevel::Error), 0u);
}

}  // namespace

namespace {

// The test layout with a second desk at (5, 2): request (5, 1), greet (5, 3), order (6, 3),
// deliver (4, 2)... kept off the first desk's cells.
std::string TwoDeskLayout() {
    LevelData layout = ReadLevelData(testsupport::TestLayoutText(), "test layout");
    GridObjectData desk = layout.gridObjects[1];
    desk.col = 5;
    desk.row = 2;
    desk.index = 1;
    desk.actionNodes.resize(1);  // its request slot only, at (5, 1)
    for (auto [type, x, y] : std::vector<std::tuple<ActionType, int, int>>{
             {ActionType::EmployeeGreet, 0, 1}, {ActionType::EmployeeRequest, 1, 1}, {ActionType::EmployeeDeliver, -1, 0}}) {
        ActionNodeData node(x, y);
        node.actionType = type;
        desk.actionNodes.push_back(node);
    }
    layout.gridObjects.push_back(desk);
    return WriteLevelData(layout);
}

TEST(FloorService, TheSpawnerSendsACustomerToTheDeskWithTheFewestTakenSlotsFirstInitialisedOnTies) {
    for (bool firstDeskBusy : {false, true}) {
        FloorSceneOptions o;
        o.layout = TwoDeskLayout();
        o.customerInterval = 1000;
        FloorScene scene(o);
        const auto& desks = scene.Actors().requestorList;
        ASSERT_EQ(desks.size(), 2u);
        auto* first = dynamic_cast<idle::GridObjectCustomerService*>(desks[0].Get());
        auto* second = dynamic_cast<idle::GridObjectCustomerService*>(desks[1].Get());
        EXPECT_EQ(first->index, 0);
        if (firstDeskBusy) first->customerRequestActionNode->OccupyNode(scene.field->employeeActorList[0].Get(), true, false);
        EXPECT_EQ(first->OccupiedCustomerNodeCount(), firstDeskBusy ? 1 : 0);
        EXPECT_EQ(second->OccupiedCustomerNodeCount(), 0);
        ASSERT_TRUE(scene.RunUntil([&] { return !scene.Customers().empty(); }, 4));
        scene.Step();
        EXPECT_EQ(scene.Customers().front()->gridObject.Get(), firstDeskBusy ? second : first);
    }
}

}  // namespace
