// Actors walking the test floor cell by cell: timing, replaced moves, arrivals and turns, missing
// paths, skins, animator flags and leaving the effects system.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using testsupport::kFrame;

namespace {

// Puts single actors on a test floor, gives them an order and steps the scene until the effect
// shows. Most tests take a floor without customers or employees from here and one actor from
// Walker, so nothing else moves or logs while they measure. Cells are written column first, and
// neighbouring cells lie one unit apart in x and z, so expected times are simply distance over
// speed. The last test wants the floor's own employee and customer and sets its own options.
FloorSceneOptions EmptyFloor() {
    FloorSceneOptions o;
    o.customers = false;
    o.employeeCount = 0;
    return o;
}

// A plain actor on the floor, at (3, 5), with the test skins and a stack.
idle::Actor* Walker(FloorScene& scene, double speed = 2) {
    // A child of the field, so its local position can be compared directly with the field's grid
    // positions.
    engine::GameObject* go = engine::GameObject::Create("Walker", scene.field->transform());
    auto* actor = go->AddComponent<idle::Actor>();
    actor->actorSpeed = Kavo::EffectsSystem::FixedStat(speed);
    actor->skinParent = engine::GameObject::Create("Skin", go->transform())->transform();
    actor->availableSkins = {engine::Templates::Load("Test/Skin/A"), engine::Templates::Load("Test/Skin/B")};
    actor->inventoryVisualizer = engine::GameObject::Create("Stack", go->transform())->AddComponent<idle::items::StackVisualizer>();
    actor->InitActor(scene.field, 3, 5);
    // -1 draws a skin at random; 0 or 1 would pick that entry of availableSkins.
    actor->SetSkin(-1);
    return actor;
}

// Seconds until the actor's last reached cell becomes `cell`.
double TimeToReach(FloorScene& scene, idle::Actor& actor, idle::Cell cell, double limit = 5) {
    const double start = scene.Now();
    // The outcome of the wait is not passed on. If the cell is never reached, the time returned is
    // that of the timeout, and the caller's comparison fails on it.
    scene.RunUntil([&] { return actor.actorPlacementData == cell; }, limit);
    return scene.Now() - start;
}

TEST(ActorWalk, TheOwnCellStartsNoMoveButANodeThereStillHearsTheArrival) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    EXPECT_FALSE(actor->SetDestination(3, 5).IsRunning());
    EXPECT_FALSE(actor->AnimatorFlag("IsWalking"));

    engine::GameObject* spot = engine::GameObject::Create("Spot", scene.field->transform());
    auto* object = spot->AddComponent<idle::GridObject>();
    object->colIdx = 3;
    object->rowIdx = 4;
    auto* node = spot->AddComponent<idle::ActionNode>();
    // The node's cell is its object's cell plus the node's offset: column 3 + 0, row 4 + 1.
    node->gridObject = object;
    node->rowOffsetIdx = 1;  // (3, 5): where the actor stands
    int arrivals = 0;
    node->ActorArrived.Add([&](idle::Actor* a) {
        EXPECT_EQ(a, actor);
        ++arrivals;
    });
    // The second argument asks for the arrival event. It is raised inside this call, as no frame
    // is stepped before the count is read; the call with false leaves the count at 1.
    EXPECT_FALSE(actor->SetDestination(node, true).IsRunning());
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(actor->SetDestination(node, false).IsRunning());
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(actor->AnimatorFlag("IsWalking"));
}

TEST(ActorWalk, AStepTakesItsLengthOverTheSpeed) {
    struct Case {
        idle::Cell target;
        double speed;
        double seconds;
    };
    // All start at (3, 5). A straight step is 1 unit, so 0.5 s at speed 2 and 0.25 s at speed 4; a
    // diagonal one is about 1.414 units, so 0.707 s at speed 2 and 1.414 s at speed 1.
    const std::vector<Case> cases{{{3, 4}, 2, 0.5}, {{4, 4}, 2, std::sqrt(2.0) / 2}, {{3, 4}, 4, 0.25}, {{2, 4}, 1, std::sqrt(2.0)}};
    for (const Case& c : cases) {
        FloorScene scene(EmptyFloor());
        idle::Actor* actor = Walker(scene, c.speed);
        const engine::RoutineHandle move = actor->SetDestination(c.target.x, c.target.y);
        ASSERT_TRUE(move.IsRunning());
        EXPECT_TRUE(actor->AnimatorFlag("IsWalking"));
        EXPECT_TRUE(actor->Animators().front()->GetBool("IsWalking"));
        EXPECT_EQ(actor->moveToDestionationRoutine, move);
        const double took = TimeToReach(scene, *actor, c.target);
        // An arrival is only noticed at the end of a frame, so the measured time may be up to one
        // frame off.
        EXPECT_NEAR(took, c.seconds, kFrame + 1e-9) << c.target.x << "," << c.target.y << " at " << c.speed;
        // Compared exactly: the actor must stand on the cell itself, not wherever the last frame's
        // share of the way would leave it.
        EXPECT_EQ(actor->transform()->localPosition(), scene.field->GetGridLocalPosition(c.target.x, c.target.y));
        // The cell may count as reached before the move routine has ended, so the walking state is
        // checked one frame later.
        scene.Step();
        EXPECT_FALSE(actor->IsMoving());
        EXPECT_FALSE(actor->AnimatorFlag("IsWalking"));
    }
}

TEST(ActorWalk, ANewDestinationMidStepStartsFromTheLastReachedCell) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    actor->SetDestination(3, 4);
    // Half of the 0.5 s step, so z is halfway from 5 to 4. The placement keeps the old cell until
    // the new one is reached.
    scene.Run(0.25);
    const glm::vec3 midway = actor->transform()->localPosition();
    EXPECT_NEAR(midway.z, 4.5f, 0.05f);
    EXPECT_EQ(actor->actorPlacementData, idle::Cell(3, 5));

    actor->SetDestination(4, 5);
    EXPECT_EQ(actor->actorPlacementData, idle::Cell(3, 5));
    // The first step is timed from (3, 5) to (4, 5), one unit: 0.5 s, though the actor stands
    // between cells.
    scene.Run(0.45);
    EXPECT_EQ(actor->actorPlacementData, idle::Cell(3, 5));
    // Of the 0.5 s, 0.45 are gone. Timed from where the actor really stood, about 1.12 units away,
    // the step would take 0.56 s and miss this window.
    EXPECT_NEAR(TimeToReach(scene, *actor, {4, 5}), 0.05, kFrame + 1e-9);
    EXPECT_EQ(actor->transform()->localPosition(), glm::vec3(4, 0, 5));
}

TEST(ActorWalk, ANodeIsReachedWithTheTurnFirstThenTheArrival) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    idle::ActionNode& greet = *scene.Desk().employeeGreetActionNode;  // (3, 4), the desk at (3, 3)
    // A negative time means no arrival yet, so the assertion after the run can tell a missing
    // event from a badly timed one.
    double arrivedAt = -1;
    glm::vec3 facing{0.0f};
    greet.ActorArrived.Add([&](idle::Actor*) {
        arrivedAt = scene.Now();
        // Read inside the handler, so it shows where the actor looks at the moment of arrival and
        // proves that the turn was over by then.
        facing = actor->transform()->forward();
    });
    const double start = scene.Now();
    // The last argument is the cell to face on arrival. From (3, 4) to (3, 3) the row drops by
    // one, so forward must end up at z = -1.
    ASSERT_TRUE(actor->SetDestination(&greet, true, idle::Cell(3, 3)).IsRunning());
    scene.Run(1);
    ASSERT_GE(arrivedAt, 0);
    EXPECT_GE(arrivedAt - start, 0.5 + 0.1 - 1e-9);  // the step, then the turn
    EXPECT_NEAR(facing.z, -1.0f, 1e-3f);
    EXPECT_FALSE(actor->AnimatorFlag("IsWalking"));
}

TEST(ActorWalk, WithoutAPathTheActorStaysAndSaysSo) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    idle::GridObjectSupply& station = scene.Station(0);  // its own cell (1, 5) is unwalkable
    engine::GameObject* spot = engine::GameObject::Create("Spot", scene.field->transform());
    auto* node = spot->AddComponent<idle::ActionNode>();
    // The node has no offset of its own, so its cell is the station's.
    node->gridObject = &station;
    int arrivals = 0;
    node->ActorArrived.Add([&](idle::Actor*) { ++arrivals; });
    EXPECT_FALSE(actor->SetDestination(node, true).IsRunning());
    EXPECT_TRUE(scene.log.Contains("node stack null. actor: (3, 5), nde: (1, 5)"));
    EXPECT_FALSE(actor->SetDestination(3, 3).IsRunning());
    // One error for the node and one for (3, 3), the desk's own cell, which has no path to it
    // either.
    EXPECT_EQ(scene.log.CountLevel(engine::LogLevel::Error), 2u);
    scene.Run(1);
    EXPECT_EQ(actor->actorPlacementData, idle::Cell(3, 5));
    // The arrival was asked for, but a walk that cannot start must not report one.
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(actor->AnimatorFlag("IsWalking"));
}

TEST(ActorSkin, ASecondSkinReplacesTheFirstAndTakesTheFlags) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    ASSERT_EQ(actor->skinParent->childCount(), 1);
    // Unlike a plain pointer, the Ref turns false once its object is gone. As no frame is stepped,
    // the check below shows that SetSkin destroys the old skin at once.
    engine::Ref<engine::GameObject> first(actor->skinParent->GetChild(0)->gameObject());
    actor->SetSkin(1);
    EXPECT_FALSE(first);
    ASSERT_EQ(actor->skinParent->childCount(), 1);
    actor->SetSkin(0);
    ASSERT_EQ(actor->skinParent->childCount(), 1);
    auto* animator = actor->skinParent->GetChild(0)->gameObject()->GetComponent<engine::Animator>();
    // This is the third skin, counting the one from Walker, and the list still holds one animator:
    // it is replaced with each skin, not added to.
    ASSERT_EQ(actor->Animators().size(), 1u);
    EXPECT_EQ(actor->Animators().front().Get(), animator);
    actor->SetAnimatorBool("IsSleeping", true);
    EXPECT_TRUE(animator->GetBool("IsSleeping"));
}

TEST(ActorSkin, CarryingFollowsTheInventoryCount) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    idle::items::StackVisualizer& stack = *actor->inventoryVisualizer;
    stack.AddItem(scene.tea, actor->transform(), false, true, false);
    EXPECT_TRUE(actor->AnimatorFlag("isHolding"));
    stack.AddItem(scene.tea, actor->transform(), false, true, false);
    // Two added and one removed leave one, so the flag must stay set: it depends on the count, not
    // on the last operation being a removal.
    stack.RemoveItem(scene.tea, nullptr, false, false);
    EXPECT_TRUE(actor->AnimatorFlag("isHolding"));
    stack.ClearItems(false, false);
    EXPECT_FALSE(actor->AnimatorFlag("isHolding"));
    EXPECT_FALSE(actor->Animators().front()->GetBool("isHolding"));
}

TEST(ActorLife, ADestroyedActorLeavesTheEffectsSystem) {
    FloorScene scene(EmptyFloor());
    idle::Actor* actor = Walker(scene);
    EXPECT_TRUE(Kavo::EffectsSystem::EffectsSystem::IsRegistered(*actor));
    engine::Destroy(actor->gameObject());
    // Destroy does not have to act within the call, so a frame passes before the count is read.
    scene.Step();
    EXPECT_EQ(Kavo::EffectsSystem::EffectsSystem::RegisteredCount(), 4u);  // tower, floor, two lines
}

TEST(ActorBubbles, TheRequestBubbleShowsIconAndCountShiftedByTheDeskIndex) {
    FloorScene scene(EmptyFloor());
    engine::GameObject* go = engine::GameObject::Create("Request");
    auto* bubble = go->AddComponent<idle::ProductRequestCanvas>();
    bubble->itemIcon = engine::GameObject::Create("Icon", go->transform())->AddComponent<engine::Image>();
    bubble->countText = engine::GameObject::Create("Count", go->transform())->AddComponent<engine::Text>();
    bubble->_canvasCustomerOffset = glm::vec3(0.0f, 0.5f, 0.0f);
    // Set before Init, because the bubble pops up to the scale it had then; the check for 2 below
    // relies on it.
    go->transform()->SetLocalScale(glm::vec3(2.0f));
    bubble->Init();
    scene.Run(0.25);
    EXPECT_FALSE(go->activeSelf());
    // Count 1, desk index 2: the offset is applied once per index, so the bubble sits 2 x 0.5 = 1
    // unit up.
    bubble->Show("icon_tea", 1, 2);
    EXPECT_EQ(bubble->itemIcon->sprite(), "icon_tea");
    EXPECT_EQ(bubble->countText->text(), "1");
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(0.0f, 1.0f, 0.0f));
    scene.Run(0.25);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_NEAR(go->transform()->localScale().x, 2.0f, 1e-4f);
    // Zero is written out as a number; the text is not blanked.
    bubble->SetCount(0);
    EXPECT_EQ(bubble->countText->text(), "0");
}

TEST(ActorSkin, EveryActorGetsASkinDrawnAtRandomAndAnIndexPicksThatSkin) {
    FloorScene scene(EmptyFloor());
    std::map<std::string, int> worn;
    // Forty draws over two skins average 20 each. Asking for more than 5 of either leaves room for
    // uneven luck but catches a draw that nearly always gives the same one.
    for (int i = 0; i < 40; ++i) {
        idle::Actor* actor = Walker(scene);
        ASSERT_EQ(actor->skinParent->childCount(), 1);
        ++worn[actor->skinParent->GetChild(0)->gameObject()->GetName()];
    }
    EXPECT_EQ(worn.size(), 2u);
    EXPECT_GT(worn["Test/Skin/A"], 5);
    EXPECT_GT(worn["Test/Skin/B"], 5);

    idle::Actor* actor = Walker(scene);
    // Whatever skin the draw gave, the second call must change it, because the first has just put
    // on the other one.
    for (const auto& [index, name] : std::vector<std::pair<int, std::string>>{{1, "Test/Skin/B"}, {0, "Test/Skin/A"}}) {
        actor->SetSkin(index);
        ASSERT_EQ(actor->skinParent->childCount(), 1);
        EXPECT_EQ(actor->skinParent->GetChild(0)->gameObject()->GetName(), name);
    }
}

// The floor's own actors: bubbles hidden from the start, until there is work or an order.
TEST(ActorBubbles, BothBubblesStartHidden) {
    FloorSceneOptions o;
    // Long enough that only the first customer turns up during the test.
    o.customerInterval = 1000;
    FloorScene scene(o);
    idle::Actor& employee = scene.Employee(0);
    scene.Run(0.25);  // the pop-down
    EXPECT_FALSE(employee.progressCanvas->gameObject()->activeSelf());
    // The first customer comes within about three seconds of the start, so a limit of 4 s is
    // enough.
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Customers().empty(); }, 4));
    idle::CustomerActor* customer = scene.Customers().front();
    // The customer appeared later than the employee, so its bubbles need their own time to pop
    // down.
    scene.Run(0.25);
    EXPECT_FALSE(customer->progressCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(customer->productCanvas->gameObject()->activeSelf());
}

}  // namespace
