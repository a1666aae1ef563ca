// A floor's set-up from its layout and saved record, its upgrades, employees, tips and manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/platform/PublisherAnalytics.h"
#include "idle/ScreenHooks.h"
#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using testsupport::kFrame;

namespace {

// Copies the matching events in the order they were recorded, so the result does not change when
// more are sent.
std::vector<engine::RecordedAnalyticsEvent> Events(const std::string& id) {
    std::vector<engine::RecordedAnalyticsEvent> out;
    for (const auto& e : engine::PublisherAnalytics::Recorded())
        if (e.eventId == id) out.push_back(e);
    return out;
}

// Lets a braced list stand inside EXPECT_EQ. On its own the macro would split it at its commas and
// there would be no type to compare with; as a function argument it is protected by the
// parentheses and becomes a vector.
std::vector<engine::AnalyticsParameter> Params(std::vector<engine::AnalyticsParameter> p) { return p; }

// Null means the upgrade is not on offer, which is how the tests see that it has been bought. The
// pointer belongs to the floor's list and is not to be freed.
const ProceduralUpgrade* Offer(const idle::PlayField& field, const std::string& id) {
    for (const auto& u : field.AvailableUpgrades())
        if (u->Id() == id) return u.get();
    return nullptr;
}

TEST(PlayFieldSetup, WalkabilityFollowsTheLayoutsGridEntries) {
    FloorScene scene;
    const idle::PathGrid& grid = scene.field->gridArea;
    ASSERT_EQ(grid.GridCols(), 7);
    ASSERT_EQ(grid.GridRows(), 6);
    for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {3, 3}, {1, 5}, {5, 5}})
        EXPECT_FALSE(grid.At(c, r).Walkable()) << c << "," << r;
    // Tip and manager spots, employee starts and the entry stay open.
    for (auto [c, r] : std::vector<std::pair<int, int>>{{6, 0}, {6, 1}, {5, 0}, {3, 5}, {0, 0}, {3, 2}})
        EXPECT_TRUE(grid.At(c, r).Walkable()) << c << "," << r;
    // The grid nodes carry the same positions the floor works out for its cells, so a path leads
    // to where the floor places things.
    EXPECT_EQ(grid.At(4, 2).Position(), scene.field->GetGridNodePosition(4, 2));

    // Later entries win, other kinds and cells outside the grid change nothing.
    LevelData layout(3, 2);
    // Entries count as GridObject unless told otherwise, the kind whose walkability reaches the
    // grid.
    auto entry = [](int col, int row, bool walkable, GridObjectType type = GridObjectType::GridObject) {
        GridObjectData d(col, row, 1, 1);
        d.isWalkable = walkable;
        d.gridObjectType = type;
        return d;
    };
    layout.gridObjects = {entry(0, 0, false), entry(0, 0, true),  entry(1, 0, false), entry(2, 1, false, GridObjectType::Employee),
                          entry(3, 0, false), entry(0, 2, false), entry(-1, 0, false)};
    // On the 3x2 grid (0,0) is closed and then opened again, (1,0) is closed, the Employee entry
    // at (2,1) is passed over, and (3,0), (0,2) and (-1,0) lie outside. No entry names (2,0), so
    // it shows that the outside ones did not spill into another cell.
    scene.field->CreateGridsForPathFinding(layout, false);
    EXPECT_TRUE(scene.field->gridArea.At(0, 0).Walkable());
    EXPECT_FALSE(scene.field->gridArea.At(1, 0).Walkable());
    EXPECT_TRUE(scene.field->gridArea.At(2, 1).Walkable());
    EXPECT_TRUE(scene.field->gridArea.At(2, 0).Walkable());
    EXPECT_TRUE(scene.field->PathMarkers().empty());

    // The marker template has to be set before the call that asks for markers.
    scene.field->pathObject = engine::MakePrefab("Marker", [](engine::GameObject&) {});
    scene.field->CreateGridsForPathFinding(layout, true);
    // Three columns times two rows give a marker per cell, created hidden; the last one, index 5,
    // stands at the last cell (2,1).
    ASSERT_EQ(scene.field->PathMarkers().size(), 6u);
    EXPECT_FALSE(scene.field->PathMarkers()[0]->activeSelf());
    EXPECT_EQ(scene.field->PathMarkers()[5]->transform()->localPosition(), scene.field->GetGridLocalPosition(2, 1));
}

TEST(PlayFieldSetup, GridObjectsAreCreatedPlacedTurnedAndRegistered) {
    FloorScene scene;
    const auto& objects = scene.field->GridObjects();
    ASSERT_EQ(objects.size(), 7u);  // desk, two stations, three tip spots, the manager spot
    for (const auto& o : objects) EXPECT_EQ(o->transform()->parent(), scene.field->GridParent());
    EXPECT_EQ(scene.field->GridParent()->gameObject()->GetName(), "Grid");
    EXPECT_TRUE(scene.log.Contains("[PP] pName: Test/Desk"));
    EXPECT_TRUE(scene.log.Contains("Customer Entry Found!!! 0,0"));
    EXPECT_TRUE(scene.log.Contains("CustomerActorQueue init"));

    auto& desk = scene.Desk();
    EXPECT_EQ(desk.colIdx, 3);
    EXPECT_EQ(desk.rowIdx, 3);
    // A cell's column becomes x and its row becomes z, with one unit per cell.
    EXPECT_EQ(desk.transform()->localPosition(), glm::vec3(3, 0, 3));
    EXPECT_NEAR(desk.transform()->localEulerAngles().y, 0.0f, 1e-3f);                // Down
    EXPECT_NEAR(scene.Station(1).transform()->localEulerAngles().y, 180.0f, 1e-3f);  // Up
    ASSERT_EQ(desk.actionNodes.size(), 7u);
    EXPECT_EQ(desk.actionNodes[0]->actionType, ActionType::CustomerActorRequest);
    EXPECT_EQ(desk.actionNodes[0]->gridIdx(), idle::Cell(3, 2));
    EXPECT_EQ(desk.actionNodes[0]->occupationCapacity, 1);
    // Queue slots nearest first; equal distances keep their layout order.
    ASSERT_EQ(desk.customerQueueActionNodes.size(), 3u);
    // (3,1) lies straight ahead of the desk, while (4,1) and (2,1) are one column to either side
    // and equally far. Their order comes from the layout alone, so a sort that does not keep equal
    // elements in place could swap them.
    EXPECT_EQ(desk.customerQueueActionNodes[0]->gridIdx(), idle::Cell(3, 1));
    EXPECT_EQ(desk.customerQueueActionNodes[1]->gridIdx(), idle::Cell(4, 1));
    EXPECT_EQ(desk.customerQueueActionNodes[2]->gridIdx(), idle::Cell(2, 1));

    const auto& registry = scene.Actors().ActionListDictionary;
    EXPECT_EQ(registry.size(), 13u);
    EXPECT_EQ(registry.at(ActionType::CustomerActorRequest).size(), 1u);
    EXPECT_EQ(registry.at(ActionType::CustomerActorQueue).size(), 3u);
    EXPECT_EQ(registry.at(ActionType::EmployeeGreet).size(), 1u);
    EXPECT_EQ(registry.at(ActionType::EmployeeSupply).size(), 1u);  // the cake station sleeps
    // The lookup with at throws for a missing key, so this also shows that a type without nodes
    // still has its entry.
    EXPECT_TRUE(registry.at(ActionType::Empty).empty());
    // Customer slots open, employee slots closed.
    EXPECT_TRUE(desk.customerRequestActionNode->isAvailable);
    EXPECT_FALSE(desk.employeeGreetActionNode->isAvailable);
    EXPECT_FALSE(desk.employeeDeliverActionNode->isAvailable);
    ASSERT_EQ(scene.Actors().requestorList.size(), 1u);
}

// The registry's free-slot lists, worked out once per change, against a look at every node: after
// taking, freeing, closing, opening and resizing slots, and a node destroyed.
TEST(PlayFieldSetup, TheRegistrysFreeSlotsFollowEveryChangeOfTheFloorsNodes) {
    FloorScene scene;
    idle::ActorManager& registry = scene.Actors();
    // Compares the kept lists with a fresh walk over the registry's nodes, order included. It asks
    // for the lists at every step, so each change in between must be enough to renew them.
    const auto expectFree = [&](const std::string& step) {
        const idle::ActorManager::FreeSlots& free = registry.FreeSlotsNow();
        const std::pair<ActionType, const std::vector<idle::ActionNode*>*> lists[] = {
            {ActionType::EmployeeGreet, &free.greets}, {ActionType::EmployeeRequest, &free.orders}, {ActionType::EmployeeSupply, &free.supplies}};
        for (const auto& [type, list] : lists) {
            std::vector<idle::ActionNode*> looked;
            // The null check skips references to destroyed nodes, which the last step needs.
            for (const auto& node : registry.Nodes(type))
                if (node && node->IsFree()) looked.push_back(node.Get());
            EXPECT_EQ(*list, looked) << step << ", " << idle::ActionTypeName(type);
        }
    };
    idle::GridObjectCustomerService& desk = scene.Desk();
    idle::ActionNode* greet = desk.employeeGreetActionNode.Get();
    idle::ActionNode* order = desk.employeeRequestActionNode.Get();
    idle::ActionNode* supply = scene.Station(0).employeeSupplyActionNode.Get();
    idle::Actor* worker = scene.field->employeeActorList.at(0).Get();
    ASSERT_TRUE(greet && order && supply && worker);
    expectFree("at start");
    ASSERT_FALSE(registry.FreeSlotsNow().supplies.empty());
    supply->OccupyNode(worker);
    expectFree("station taken");
    // Slots are opened here by plain assignment, not through a method, and the registry has to
    // notice that just as it notices OccupyNode and FreeNode.
    greet->isAvailable = true;
    order->isAvailable = true;
    expectFree("greet and order open");
    ASSERT_EQ(registry.FreeSlotsNow().greets.size(), 1u);
    order->OccupyNode(worker);
    // The slot is taken and resized with no look in between, so a single renewal has to cover both
    // changes.
    order->occupationCapacity = 2;
    expectFree("order taken once of two");
    supply->FreeNode(worker);
    greet->ClearNode();
    greet->isAvailable = false;
    expectFree("station freed, greet closed");
    // No frame runs before the next check, so the slot has to leave the list at once. The pointer
    // must not be used after this line.
    engine::DestroyImmediate(supply);
    expectFree("station's slot destroyed");
    // The floor had a single supply slot registered, so nothing is left once it is destroyed.
    EXPECT_TRUE(registry.FreeSlotsNow().supplies.empty());
}

TEST(PlayFieldSetup, AGridObjectGetsTheTemplatesNodesFirstThenTheLayouts) {
    FloorScene scene;
    // Templates are registered by name, and a layout entry finds its template through prefabName.
    // This one brings an action node of its own; Test/Bare below brings none.
    engine::Templates::Register(engine::MakePrefab("Test/Carrier", [](engine::GameObject& root) {
        root.AddComponent<idle::GridObject>();
        root.AddComponent<idle::ActionNode>()->actionType = ActionType::EmployeePackagingActionNode;
    }));
    engine::Templates::Register(engine::MakePrefab("Test/Bare", [](engine::GameObject& root) { root.AddComponent<idle::GridObject>(); }));
    GridObjectData entry(1, 1, 1, 1);
    entry.prefabName = "Test/Bare";
    // These cells are offsets from the object's own cell: with the object at (1,1), (1,0) gives
    // (2,1) and (0,1) gives (1,2), as checked below.
    ActionNodeData a(1, 0), b(0, 1);
    a.actionType = b.actionType = ActionType::TruckArriveWithHelperNode;
    a.productDefinitionName = "";
    entry.actionNodes = {a, b};
    idle::GridObject* bare = scene.field->CreateGridObject(entry);
    const auto& trucks = scene.Actors().Nodes(ActionType::TruckArriveWithHelperNode);
    ASSERT_EQ(trucks.size(), 2u);
    EXPECT_EQ(trucks[0]->gridIdx(), idle::Cell(2, 1));
    EXPECT_EQ(trucks[1]->gridIdx(), idle::Cell(1, 2));
    EXPECT_EQ(bare->actionNodes.size(), 2u);
    EXPECT_EQ(trucks[0]->productDefinition, nullptr);

    entry.prefabName = "Test/Carrier";
    idle::GridObject* carrier = scene.field->CreateGridObject(entry);
    // One node from the template and two from the layout. Code that reads actionNodes by index
    // depends on the template's node coming first.
    ASSERT_EQ(carrier->actionNodes.size(), 3u);
    EXPECT_EQ(carrier->actionNodes[0]->actionType, ActionType::EmployeePackagingActionNode);
    EXPECT_EQ(carrier->actionNodes[1]->actionType, ActionType::TruckArriveWithHelperNode);

    entry.prefabName = "Test/NoSuchTemplate";
    // An unknown template name is an error that reaches the caller, not a null object.
    EXPECT_THROW(scene.field->CreateGridObject(entry), engine::ResourceError);
}

TEST(PlayFieldSetup, ProductLinesStartAtTheHigherOfSavedAndInitialLevelWithTheirMilestones) {
    // The vectors are indexed by product: 0 is tea, 1 is cake.
    struct Case {
        std::vector<int> saved;
        std::vector<int> initial;
        std::vector<int> levels;
        double teaPrice;
        double cakePrice;
    };
    // Profit table (1, 5), (10, 50), (50, 250); the milestone at 10 doubles the price; cake is
    // product 1 (x20).
    const std::vector<Case> cases{
        {{0, 0}, {1, 0}, {1, 0}, 5, 0},
        {{0, 3}, {2, 1}, {2, 3}, 10, 300},
        {{12, 9}, {1, 0}, {12, 9}, 120, 900},
    };
    // Between table rows the price grows evenly. Tea at level 2 is 5 + 45/9 = 10, and cake at
    // level 3 is 15 x 20 = 300. Tea at level 12 is 50 + 2 x 200/40 = 60, doubled by the milestone
    // to 120, while cake at level 9 is still below it: 45 x 20 = 900.
    for (const Case& c : cases) {
        FloorSceneOptions o;
        o.initialLevels = c.initial;
        o.record = std::make_shared<FloorData>("test_shop");
        o.record->productLevels = c.saved;
        FloorScene scene(o);
        ASSERT_EQ(scene.field->ProductContainers().size(), 2u);
        EXPECT_EQ(scene.field->GetContainer(0)->Level(), c.levels[0]);
        EXPECT_EQ(scene.field->GetContainer(1)->Level(), c.levels[1]);
        // Set-up writes the chosen levels back into the record: saved {0, 3} with initial {2, 1}
        // is recorded as {2, 3}.
        EXPECT_EQ(scene.record->productLevels, c.levels);
        EXPECT_EQ(scene.field->GetContainer(0)->productPrice.Level(), c.levels[0]);
        EXPECT_DOUBLE_EQ(scene.field->GetProductPrice(scene.tea.get()), c.teaPrice);
        EXPECT_DOUBLE_EQ(scene.field->GetProductPrice(scene.cake.get()), c.cakePrice);
        // A null product is allowed and costs nothing.
        EXPECT_DOUBLE_EQ(scene.field->GetProductPrice(nullptr), 0.0);
        // Set-up reaches the saved level without level-up events.
        EXPECT_TRUE(Events("product_upgrade").empty());
    }
}

TEST(PlayFieldUpgrades, OffersCarryTheFloorNumberTheProductAndTheirPrice) {
    for (int floor : {0, 1}) {
        FloorSceneOptions o;
        o.floorIndex = floor;
        FloorScene scene(o);
        ASSERT_EQ(scene.field->AvailableUpgrades().size(), 2u);
        const ProceduralUpgrade* staff = Offer(*scene.field, "more_staff");
        const ProceduralUpgrade* price = Offer(*scene.field, "product_price");
        ASSERT_TRUE(staff && price);
        // Players see floors counted from 1, while the index starts at 0.
        const std::string prefix = "Floor " + std::to_string(floor + 1) + ": ";
        EXPECT_EQ(staff->Title(), prefix + "More staff");
        EXPECT_EQ(price->Title(), prefix + "Better Tea");
        EXPECT_EQ(price->Description(), "Tea sells for more");
        EXPECT_EQ(price->IconOverride, "icon_tea");
        // The product's id goes into the effect's condition, which ties the upgrade to this one
        // product. The template must stay empty, as checked next: filling it in place would carry
        // the product over into later offers.
        EXPECT_EQ(price->Effects()[0]->condition, "tea");
        EXPECT_TRUE(scene.progression->UpgradeTemplates()[1].Effects()[0]->condition.empty());
        EXPECT_EQ(staff->FloorIndex(), floor);
        // Cost table at the template's level, times 20 ^ (position + 2 x floor).
        EXPECT_DOUBLE_EQ(price->Price(), 100.0 * std::pow(20.0, 2 * floor));
        EXPECT_DOUBLE_EQ(staff->Price(), 0.0);
    }
}

TEST(PlayFieldUpgrades, BuyingTakesTheMoneyOnceAppliesTheEffectsAndRecordsIt) {
    FloorScene scene;
    const ProceduralUpgrade* price = Offer(*scene.field, "product_price");
    // Half the price of 100. A refused purchase must leave the offer, the record and the money as
    // they were.
    CurrentGame::SetMoney(50);
    EXPECT_FALSE(scene.field->PurchaseUpgrade(price));
    EXPECT_EQ(Offer(*scene.field, "product_price"), price);
    EXPECT_TRUE(scene.record->purchasedUpgrades.empty());
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 50.0);

    // Enough for one purchase: 150 less 100 leaves the 50 checked below.
    CurrentGame::SetMoney(150);
    EXPECT_TRUE(scene.field->PurchaseUpgrade(price));
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 50.0);
    EXPECT_EQ(Offer(*scene.field, "product_price"), nullptr);
    EXPECT_EQ(scene.record->purchasedUpgrades, std::vector<std::string>{"product_price"});
    EXPECT_DOUBLE_EQ(scene.field->GetProductPrice(scene.tea.get()), 10.0);  // only the tea line
    EXPECT_DOUBLE_EQ(scene.field->GetContainer(1)->productPrice.Value(), 0.0);
    EXPECT_EQ(scene.gameManager->stats.upgradesBought, 1);
    const auto sent = Events("global_upgrade");
    ASSERT_EQ(sent.size(), 1u);
    // The vectors are compared element by element, so the order of the parameters counts as well
    // as their names and values.
    EXPECT_EQ(
        sent[0].parameters,
        Params({{"floor_index", std::int32_t(0)}, {"floor_id", std::string("test_shop")}, {"upgrade_id", std::string("product_price")}}));
    // Not on offer any more: nothing happens twice.
    EXPECT_FALSE(scene.field->PurchaseUpgrade(price));
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 50.0);
}

TEST(PlayFieldUpgrades, AnUpgradeBoughtBeforeARestartIsInForceAfterIt) {
    auto record = std::make_shared<FloorData>("test_shop");
    {
        // The inner scope ends the first floor before the second one is set up; only the record
        // outlives it.
        FloorSceneOptions o;
        o.record = record;
        FloorScene scene(o);
        ASSERT_EQ(scene.field->employeeActorList.size(), 1u);
        // This upgrade is free, so no money has to be set first. Its effect is felt at once, with
        // a second employee on the floor.
        ASSERT_TRUE(scene.field->PurchaseUpgrade(Offer(*scene.field, "more_staff")));
        EXPECT_EQ(scene.field->employeeActorList.size(), 2u);
    }
    FloorSceneOptions o;
    // A copy, so the second floor gets the recorded values and does not share the object the first
    // one wrote to.
    o.record = std::make_shared<FloorData>(*record);  // as read back from the saved game
    FloorScene scene(o);
    EXPECT_EQ(Offer(*scene.field, "more_staff"), nullptr);
    EXPECT_NE(Offer(*scene.field, "product_price"), nullptr);
    // The base count of 1 plus 1 from the recorded upgrade. Set-up must apply bought upgrades
    // again, since the record keeps their ids and not the resulting values.
    EXPECT_DOUBLE_EQ(scene.field->employeeCount.Value(), 2.0);
    EXPECT_EQ(scene.field->employeeActorList.size(), 2u);
}

TEST(PlayFieldEmployees, EmployeeCountCreatesEmployeesAtTheLayoutsStartCells) {
    using Kavo::EffectsSystem::EffectsSystem;
    struct Case {
        double base;
        double raise;  // added through an effect after set-up
        std::vector<idle::Cell> cells;
    };
    const std::vector<Case> cases{
        {4, 0, {{3, 5}, {4, 5}, {2, 5}}},  // the layout has three start cells
        {1, 1, {{3, 5}, {4, 5}}},          // employee 1 at the second cell
        {1, 2, {{3, 5}, {2, 5}}},          // one change: only employee 2, at the third cell
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        FloorSceneOptions o;
        o.employeeCount = c.base;
        o.customers = false;
        FloorScene scene(o);
        // Set-up has already made employee 0 by now, so the raise arrives as one change of the
        // count. From 1 to 3 it adds the employee with index 2 and none with index 1, which is why
        // that case ends with two employees.
        if (c.raise > 0) {
            EffectsSystem::AddEffect(testsupport::detail::MakeEffect("staff", "", {testsupport::detail::Add("employee_count", c.raise)}),
                                     scene.field);
        }
        const auto& list = scene.field->employeeActorList;
        ASSERT_EQ(list.size(), c.cells.size()) << "base " << c.base << " raise " << c.raise;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->gridSpawnIdx, c.cells[i]);
            const glm::vec3 forward = list[i]->transform()->forward();
            // Employees face towards lower columns, whichever start cell they get.
            EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
            EXPECT_EQ(list[i]->playField.Get(), scene.field);
            EXPECT_EQ(list[i]->skinParent->childCount(), 1);
        }
    }
}

TEST(PlayFieldTips, TipsGoToTheFreeSpotWithTheLowestIndexAndPayTheHighestPrice) {
    FloorSceneOptions o;
    o.customers = false;
    o.tipMaxMultiplier = 1;  // the tip is exactly its base
    FloorScene scene(o);
    // The list is sorted by the spots' index, which SpawnTip relies on to fill the lowest free one
    // first. The indices have gaps, so a position in this list is not an index.
    const auto& spots = scene.field->TipCells();
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_EQ(spots[0]->index, 2);
    EXPECT_EQ(spots[1]->index, 5);
    EXPECT_EQ(spots[2]->index, 9);

    idle::Actor* from = scene.field->employeeActorList[0].Get();
    // After the first tip spot 0 alone is taken, after the second spots 0 and 1, and so on.
    for (int expectedOccupied = 1; expectedOccupied <= 3; ++expectedOccupied) {
        scene.field->SpawnTip(from);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(spots[static_cast<std::size_t>(i)]->Occupied(), i < expectedOccupied);
    }
    scene.field->SpawnTip(from);  // every spot taken: nothing
    EXPECT_EQ(engine::FindObjectsOfType<idle::SimpleCollectible>().size(), 3u);

    // A tip becomes collectible after its 0.4 s flight and 0.1 s settle.
    idle::SimpleCollectible* tip = spots[0]->CurrentTip();
    EXPECT_FALSE(tip->Collider()->enabled());
    // At 0.45 s the tip has landed but not settled; the next 0.1 s brings it to 0.55 s, past the
    // 0.5 s it needs.
    scene.Run(0.45);
    EXPECT_FALSE(tip->Collider()->enabled());
    scene.Run(0.1);
    EXPECT_TRUE(tip->Collider()->enabled());
    EXPECT_NEAR(tip->transform()->localPosition().y, 0.1f, 1e-4f);

    // Collected twice in one frame (a tap and the manager): paid once.
    EXPECT_TRUE(tip->Collect());
    EXPECT_FALSE(tip->Collect());
    // The money and the freed spot are checked after a short run, as collecting takes a moment to
    // finish.
    scene.Run(0.2);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);  // tea at level 1; cake is at 0
    EXPECT_FALSE(spots[0]->Occupied());
    EXPECT_EQ(scene.gameManager->stats.tipsCollected, 1);
    // Spot 0 is free again and has the lowest index, so it gets the next tip.
    scene.field->SpawnTip(from);
    EXPECT_TRUE(spots[0]->Occupied());
}

TEST(PlayFieldTips, ATipOnAFloorWithEveryProductAtLevelZeroPaysNothing) {
    FloorSceneOptions o;
    o.customers = false;
    o.initialLevels = {0, 0};
    FloorScene scene(o);
    int changes = 0;
    // Counting the events shows more than reading the money would: a payment of 0 must not be
    // announced either.
    CurrentGame::CurrencyChanged.Add([&](double, double) { ++changes; });
    scene.field->SpawnTip(scene.field->employeeActorList[0].Get());
    // Longer than flight and settling together, so the tip can be collected.
    scene.Run(0.6);
    ASSERT_TRUE(scene.field->TipCells()[0]->CurrentTip()->Collect());
    scene.Run(0.2);
    EXPECT_FALSE(scene.field->TipCells()[0]->Occupied());
    EXPECT_EQ(changes, 0);
}

TEST(PlayFieldManager, AHiredManagerWorksFromSetUpAndSpeedsTheFloorUp) {
    FloorSceneOptions o;
    o.customers = false;
    o.record = std::make_shared<FloorData>("test_shop");
    // With this flag in the record, set-up creates the manager without a call to CreateManager
    // from the test.
    o.record->managerPurchased = true;
    FloorScene scene(o);
    auto managers = engine::FindObjectsOfType<idle::ManagerActor>();
    ASSERT_EQ(managers.size(), 1u);
    // That line belongs to hiring; a manager brought back from the record must not be logged as a
    // new purchase.
    EXPECT_FALSE(scene.log.Contains("Manager purchased"));
    EXPECT_TRUE(scene.field->HasManager());
    EXPECT_DOUBLE_EQ(scene.Employee(0).actorSpeed.Value(), 3.0);  // 2 x 1.5
    EXPECT_DOUBLE_EQ(managers[0]->actorSpeed.Value(), 3.0);
    EXPECT_EQ(managers[0]->actorPlacementData, idle::Cell(0, 0));

    // From (0,0) to home at (5,0) is five units: 5 / 3 = 1.67 s plus the 0.3 s wait makes about
    // 1.97 s, so 2.5 s is enough to arrive.
    scene.Run(2.5);                                                           // 0.3 s, then five steps home at 3 units per second
    const std::vector<idle::Cell> waypoints{{5, 0}, {6, 1}, {6, 0}, {6, 2}};  // home, then tips by index
    // Tip indices 2, 5 and 9 belong to (6,1), (6,0) and (6,2), so the round follows the index and
    // not the rows.
    EXPECT_EQ(managers[0]->Waypoints(), waypoints);
    EXPECT_TRUE(scene.log.Contains("[MANAGER] Wait for"));

    // Within reach of a settled tip it collects it and dances.
    scene.field->SpawnTip(&scene.Employee(0));
    scene.Run(0.6);
    idle::GridObjectTip& spot = *scene.field->TipCells()[0];
    // Puts the manager on the spot directly, so the test does not depend on how long the walk
    // there takes. A single step must then be enough to collect.
    managers[0]->transform()->SetPosition(spot.transform()->position());
    scene.Step();
    EXPECT_TRUE(scene.log.Contains("[MANAGER] Collected tip"));
    auto* animator = managers[0]->Animators().front().Get();
    EXPECT_EQ(animator->TriggerCount("Dance"), 1u);
    scene.Run(0.2);
    EXPECT_FALSE(spot.Occupied());
    // The multiplier is not held at 1 here as in the tip test, so the exact amount is left open.
    EXPECT_GT(CurrentGame::money(), 0.0);
}

TEST(PlayFieldManager, HiringMarksTheRecordOnce) {
    FloorSceneOptions o;
    o.customers = false;
    FloorScene scene(o);
    EXPECT_FALSE(scene.field->HasManager());
    // Hiring during play has the same effect on speed as a manager found in the record, and in
    // addition marks the record and logs the purchase.
    scene.field->CreateManager();
    EXPECT_TRUE(scene.record->managerPurchased);
    EXPECT_EQ(scene.log.CountContaining("Manager purchased: True"), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<idle::ManagerActor>().size(), 1u);
    EXPECT_DOUBLE_EQ(scene.Employee(0).actorSpeed.Value(), 3.0);
}

// Stands in for the floor's label and keeps what Init was given. The defaults, null and -1, show
// whether Init ran at all.
class LabelProbe : public engine::Behaviour, public idle::IFloorLabel {
public:
    void Init(idle::PlayField* playField, std::shared_ptr<FloorData> floorData, int floorIdx) override {
        field = playField;
        record = std::move(floorData);
        index = floorIdx;
        // Has to be looked at inside Init: after set-up the containers exist in any case, so a
        // later look would say nothing about the order.
        containersReady = playField->ProductContainers().size() == 2;
    }
    idle::PlayField* field = nullptr;
    std::shared_ptr<FloorData> record;
    int index = -1;
    bool containersReady = false;
};

TEST(PlayFieldSetup, TheFloorLabelIsInitialisedWithTheFloor) {
    FloorSceneOptions o;
    // Set-up is held back so that the label can be attached first; scene.Init then runs it.
    o.initialize = false;
    o.floorIndex = 3;
    FloorScene scene(o);
    auto* label = scene.field->gameObject()->AddComponent<LabelProbe>();
    scene.field->floorUI = label;
    scene.Init();
    EXPECT_EQ(label->field, scene.field);
    // The label gets the floor's own record, not a copy, so it sees later changes.
    EXPECT_EQ(label->record, scene.record);
    EXPECT_EQ(label->index, 3);
    EXPECT_TRUE(label->containersReady);
}

TEST(PlayFieldSetup, ShopMaxedIsSentWhenTheLastProductReachesItsMaximum) {
    FloorSceneOptions o;
    o.customers = false;
    o.record = std::make_shared<FloorData>("test_shop");
    // Both products start one level below the maximum of 50. Raising tea alone must not send the
    // event; raising cake completes the shop.
    o.record->productLevels = {49, 49};
    FloorScene scene(o);
    scene.field->GetContainer(0)->IncrementLevel();
    EXPECT_TRUE(Events("shop_maxed").empty());
    scene.field->GetContainer(1)->IncrementLevel();
    const auto sent = Events("shop_maxed");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters, Params({{"floor_index", std::int32_t(0)}, {"floor_id", std::string("test_shop")}}));
}

// The HUD's side of the upgrade markers, as a probe.
class MarkerProbe : public engine::Behaviour, public idle::IUpgradeIndicator {
public:
    void SetActive(bool active) override { gameObject()->SetActive(active); }
    void Show(const glm::vec3& at, float) override {
        shown = true;
        position = at;
    }
    // Destruction takes effect with the next step, so the marker can still be read right after
    // Fade. The last test depends on this to look at faded.
    void Fade(bool destroyOnFinish) override {
        faded = true;
        if (destroyOnFinish) engine::Destroy(gameObject());
    }
    engine::Component* Component() override { return this; }
    bool shown = false, faded = false;
    glm::vec3 position{0.0f};
};

// Hands out markers and remembers them, so that the tests can count how many a station asked for.
class HudProbe : public engine::Behaviour, public idle::IUpgradeIndicatorSource {
public:
    idle::IUpgradeIndicator* CreateUpgradeIndicator(const glm::vec3&) override {
        auto* marker = engine::GameObject::Create("Marker")->AddComponent<MarkerProbe>();
        made.emplace_back(marker);
        return marker;
    }
    // A reference turns false once its marker is destroyed but stays in the list, so the size
    // counts all markers made and not just the living ones.
    std::vector<engine::Ref<MarkerProbe>> made;
};

TEST(SupplyStation, ShowsOneMarkerWhileTheNextLevelIsAffordableAndNoneAtTheLastMilestone) {
    FloorSceneOptions o;
    o.customers = false;
    o.initialize = false;
    FloorScene scene(o);
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<HudProbe>();
    // Has to be in place before Init, which is why the scene starts uninitialised.
    scene.gameManager->hooks.upgradeIndicators = hud;
    scene.Init();
    auto& station = scene.Station(0);
    const double cost = scene.field->GetContainer(0)->GetUpgradeCost();  // 10 at level 1
    EXPECT_EQ(station.CurrentIndicator(), nullptr);

    // Exactly the cost is enough for a marker.
    CurrentGame::SetMoney(cost);
    ASSERT_NE(station.CurrentIndicator(), nullptr);
    const std::size_t made = hud->made.size();
    // Any change of money makes the station check again, and it must keep the marker it has.
    CurrentGame::SetMoney(cost + 1);
    EXPECT_EQ(hud->made.size(), made) << "a second marker for the same station";
    auto* marker = dynamic_cast<MarkerProbe*>(station.CurrentIndicator());
    EXPECT_TRUE(marker->shown);
    EXPECT_EQ(marker->position, station.UITarget()->position());

    // Taken while the marker is alive: the raw pointer dangles after the step below, while the
    // reference can still be asked.
    engine::Ref<MarkerProbe> ref(marker);
    // One short of the cost: the station lets go of the marker at once, and the object itself is
    // gone after the next step.
    CurrentGame::SetMoney(cost - 1);
    EXPECT_EQ(station.CurrentIndicator(), nullptr);
    scene.Step();
    EXPECT_FALSE(ref);  // faded and destroyed

    // At the last milestone there is no next level to buy.
    for (int level = 1; level < 50; ++level) scene.field->GetContainer(0)->IncrementLevel();
    // Forty-nine increments took level 1 to 50. Setting the money afterwards triggers a check that
    // would bring up a marker if there were still a level to buy.
    CurrentGame::SetMoney(1e12);
    EXPECT_EQ(station.CurrentIndicator(), nullptr);
}

// A station that was dormant at set-up follows its product's level-ups: it checks its marker on
// each, so the marker goes at the last milestone without any change of money.
TEST(SupplyStation, AStationDormantAtSetUpChecksItsMarkerOnEveryLevelUp) {
    FloorSceneOptions o;
    o.customers = false;
    o.initialize = false;
    FloorScene scene(o);
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<HudProbe>();
    scene.gameManager->hooks.upgradeIndicators = hud;
    scene.Init();
    // Cake starts at level 0, so its station is not active after set-up.
    auto& station = scene.Station(1);
    idle::ProductContainer& cake = *scene.field->GetContainer(1);
    ASSERT_FALSE(station.Active());
    // Set once and left alone, so the marker checks after this point can come from level-ups
    // alone.
    CurrentGame::SetMoney(1e12);
    // A dormant station shows a marker too, for the level that would wake it.
    ASSERT_NE(station.CurrentIndicator(), nullptr);
    engine::Ref<MarkerProbe> marker(dynamic_cast<MarkerProbe*>(station.CurrentIndicator()));

    cake.IncrementLevel();
    EXPECT_TRUE(station.Active());
    EXPECT_EQ(station.CurrentIndicator(), marker.Get()) << "still affordable: the same marker stays";
    // Stops one level short of the maximum, so that the last level-up can be checked by itself.
    while (cake.Level() < cake.MaxLevel() - 1) {
        cake.IncrementLevel();
        ASSERT_EQ(station.CurrentIndicator(), marker.Get()) << "level " << cake.Level();
    }
    EXPECT_FALSE(marker->faded);
    cake.IncrementLevel();
    EXPECT_EQ(station.CurrentIndicator(), nullptr);
    // No step has run since the fade, so the marker still exists; checking the reference first
    // avoids reading through an empty one.
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->faded);
}

}  // namespace
