// Action nodes: occupation and availability, pieces of work and completions, events, and timed
// actions with the worker's progress bubble.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/FloorScene.h"

using testsupport::kFrame;

namespace {

// Checks that a node keeps track of its holders, turns pieces of work into events and completions,
// and runs timed actions that drive a worker's bubble. The fixture builds a bare engine with one
// desk object carrying the node and two workers, and time moves only when a test calls Step. Most
// checks therefore read the effect of a call right after it, with no frame between. The last test
// leaves the fixture aside and uses a whole floor scene, since it compares signal counts on a desk
// and on the floor's actor manager.
class ActionNodeTest : public ::testing::Test {
protected:
    ActionNodeTest() {
        // The reset comes before the first object is created, and the destructor repeats it once
        // the engine is gone, so each test begins with fresh registries.
        testsupport::detail::ResetRegistries(3);
        engine_ = std::make_unique<engine::Engine>();
        engine::GameObject* owner = engine::GameObject::Create("Desk");
        owner->AddComponent<idle::GridObject>();
        node = owner->AddComponent<idle::ActionNode>();
        for (int i = 0; i < 2; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Worker" + std::to_string(i));
            actors.push_back(go->AddComponent<idle::Actor>());
        }
    }
    ~ActionNodeTest() override {
        // Destroyed by hand, because as a member it would otherwise go only after this body, and
        // so after the registries were reset.
        engine_.reset();
        testsupport::detail::ResetRegistries(3);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }

    // Declared before the engine, so it exists before the constructor creates anything and until
    // the destructor has taken the engine down.
    engine::LogCapture log;
    std::unique_ptr<engine::Engine> engine_;
    idle::ActionNode* node = nullptr;
    std::vector<idle::Actor*> actors;
};

TEST_F(ActionNodeTest, OccupationCountsTakersAgainstCapacityAndLeavesAvailabilityAlone) {
    idle::Actor* a = actors[0];
    idle::Actor* b = actors[1];
    node->isAvailable = true;
    // One holder already makes the node occupied, so the default capacity is 1. IsFree turns false
    // through the occupation alone while isAvailable stays true.
    node->OccupyNode(a);
    EXPECT_TRUE(node->IsOccupied());
    EXPECT_TRUE(node->isAvailable);
    EXPECT_FALSE(node->IsFree());
    node->FreeNode(a);
    EXPECT_FALSE(node->IsOccupied());
    EXPECT_TRUE(node->isAvailable);
    EXPECT_TRUE(node->IsFree());

    // The second argument asks for availability to change as well and the third gives its new
    // value; FreeNode takes the same pair.
    node->OccupyNode(a, true, false);  // taking it closes it
    EXPECT_FALSE(node->isAvailable);
    node->FreeNode(a, true, true);
    EXPECT_TRUE(node->isAvailable);

    // The same actor can hold a node twice; freeing takes one occurrence, the first.
    node->occupationCapacity = 2;
    node->OccupyNode(a);
    node->OccupyNode(b);
    // The third taker goes beyond the capacity of 2 and is still recorded, giving a, b, a. One
    // free of a leaves b, a, and the order of the two tells that the first entry went.
    node->OccupyNode(a);
    EXPECT_TRUE(node->IsOccupied());
    node->FreeNode(a);
    ASSERT_EQ(node->occupyingActors.size(), 2u);
    EXPECT_EQ(node->occupyingActors[0].Get(), b);
    EXPECT_EQ(node->occupyingActors[1].Get(), a);
    node->FreeNode(nullptr);  // not a holder: nothing changes
    EXPECT_EQ(node->occupyingActors.size(), 2u);
    node->ClearNode();
    EXPECT_TRUE(node->occupyingActors.empty());
    EXPECT_TRUE(node->isAvailable);

    // The signs differ on purpose: |-2| + |1| is 3, while a plain sum would give -1.
    node->rowOffsetIdx = -2;
    node->colOffsetIdx = 1;
    EXPECT_EQ(node->OffsetManhattanDist(), 3);
}

TEST_F(ActionNodeTest, PiecesRaiseAPieceEventEachAndACompletionPerTotal) {
    struct Case {
        int total;
        int pieces;
        // Needs one entry per piece, since the loop below indexes it by piece.
        std::vector<int> completionsAfterPiece;  // completions seen after each piece
        int counterAtEnd;
    };
    // With a total of 3, the third piece completes the action and sets the counter back to 0, so
    // the fourth leaves it at 1. A total of 0 acts like 1: each piece is a completion.
    const std::vector<Case> cases{
        {3, 4, {0, 0, 1, 1}, 1},
        {0, 3, {1, 2, 3}, 0},
        {1, 2, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        engine::GameObject* go = engine::GameObject::Create("Node");
        auto* n = go->AddComponent<idle::ActionNode>();
        n->actionType = ActionType::EmployeeDeliver;
        n->totalActionCount = c.total;
        n->productDefinition = testsupport::detail::MakeProduct("tea", "Test/Item/Tea");
        int pieces = 0, completions = 0;
        // The handlers capture this iteration's locals by reference and are not removed; that
        // holds because the node gets no more pieces once the iteration ends.
        n->ActionPieceCompleted.Add([&](const idle::ActionEventParams& p) {
            ++pieces;
            EXPECT_EQ(p.type, ActionType::EmployeeDeliver);
            EXPECT_EQ(p.originActor.Get(), actors[0]);
            EXPECT_EQ(p.product, n->productDefinition);
            // The event leaves its origin node empty, so a handler that needs the node has to know
            // it already, as this one knows n.
            EXPECT_FALSE(p.originNode);
        });
        n->ActionCompleted.Add([&](const idle::ActionEventParams&) { ++completions; });
        for (int i = 0; i < c.pieces; ++i) {
            n->CompleteActionPiece(actors[0]);
            EXPECT_EQ(completions, c.completionsAfterPiece[static_cast<std::size_t>(i)]) << "total " << c.total;
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(n->CompletedActionCount(), c.counterAtEnd);
    }
}

TEST_F(ActionNodeTest, HandlersRunInSubscriptionOrderTwiceIfAddedTwiceAndRemoveTakesTheLast) {
    std::vector<std::string> calls;
    // Subscribed as an object plus a member function, a pair that can be given to Remove again to
    // find the entry.
    struct Listener {
        std::vector<std::string>* calls;
        std::string name;
        void OnDone(const idle::ActionEventParams&) { calls->push_back(name); }
    };
    Listener first{&calls, "first"}, second{&calls, "second"};
    node->ActionCompleted.Add(&first, &Listener::OnDone);
    node->ActionCompleted.Add(&second, &Listener::OnDone);
    node->ActionCompleted.Add(&first, &Listener::OnDone);
    node->CompleteActionPiece(actors[0]);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first"}));
    // The entries are first, second, first. Dropping the last match leaves first, second; dropping
    // the earliest would leave second, first.
    node->ActionCompleted.Remove(&first, &Listener::OnDone);
    calls.clear();
    node->CompleteActionPiece(actors[0]);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ActionNodeTest, AZeroLengthActionCompletesNextFrameShowingAndHidingTheBubble) {
    idle::Actor* worker = actors[0];
    engine::GameObject* bubbleObject = engine::GameObject::Create("Progress", worker->transform());
    // Has to come before Init, which remembers this scale. A value other than 1 shows that the
    // bubble returns to its own scale and not to a fixed one.
    bubbleObject->transform()->SetLocalScale(glm::vec3(0.5f));
    auto* bubble = bubbleObject->AddComponent<idle::ProgressCanvas>();
    bubble->progressFillImage = engine::GameObject::Create("Fill", bubbleObject->transform())->AddComponent<engine::Image>();
    bubble->Init();
    worker->progressCanvas = bubble;
    int completions = 0;
    node->ActionCompleted.Add([&](const idle::ActionEventParams&) { ++completions; });

    engine::RoutineHandle action = node->StartAction(worker, 0);
    EXPECT_TRUE(action.IsRunning());
    EXPECT_EQ(node->actionRoutine, action);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(bubbleObject->activeSelf());
    Step();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(action.IsRunning());
    EXPECT_FALSE(node->actionRoutine.IsRunning());
    Step(13);  // the 0.2 s pop-down
    EXPECT_FALSE(bubbleObject->activeSelf());

    // A timed action fills the bubble over its duration, then pops it up again next time at the
    // scale it had at initialisation.
    node->StartAction(worker, 1.0);
    // Long enough for the pop-up to finish, with most of the second still to run, hence a fill
    // between 0.1 and 0.5.
    Step(13);
    EXPECT_TRUE(bubbleObject->activeSelf());
    EXPECT_NEAR(bubbleObject->transform()->localScale().x, 0.5f, 1e-4f);
    EXPECT_GT(bubble->progressFillImage->fillAmount(), 0.1f);
    EXPECT_LT(bubble->progressFillImage->fillAmount(), 0.5f);
    // Brings the total to 61 frames, enough for the whole second; the fill stays at 1 after the
    // completion.
    Step(48);
    EXPECT_EQ(completions, 2);
    EXPECT_FLOAT_EQ(bubble->progressFillImage->fillAmount(), 1.0f);
}

}  // namespace

// Everything that can change what a taker finds (availability, occupation, capacity, a node
// joining the registry or going away) raises both the owner's and the floor's nodesChanged;
// idle employees sleep on the floor's signal and would miss work otherwise.
TEST(ActionNodeSignals, EveryChangeATakerCouldSeeRaisesTheOwnersAndTheFloorsSignal) {
    testsupport::FloorSceneOptions o;
    o.customers = false;
    testsupport::FloorScene scene(o);
    idle::ActorManager& floor = scene.Actors();
    idle::ActionNode& node = *scene.Desk().employeeGreetActionNode;
    idle::Actor* actor = &scene.Employee(0);
    // The order matters: free gives back what occupy took. By the time clear runs there is no
    // holder left, and it still has to raise both signals.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"availability", [&] { node.isAvailable = true; }},
        {"occupy", [&] { node.OccupyNode(actor); }},
        {"free", [&] { node.FreeNode(actor); }},
        {"capacity", [&] { node.occupationCapacity = 2; }},
        {"clear", [&] { node.ClearNode(); }},
    };
    for (const auto& [what, change] : changes) {
        // No frame is stepped between the readings, so a rise in either count comes from the
        // change itself.
        const auto ownerBefore = scene.Desk().nodesChanged.Count();
        const auto floorBefore = floor.nodesChanged.Count();
        change();
        EXPECT_GT(scene.Desk().nodesChanged.Count(), ownerBefore) << what;
        EXPECT_GT(floor.nodesChanged.Count(), floorBefore) << what;
    }

    engine::GameObject* extra = engine::GameObject::Create("Extra");
    auto* owner = extra->AddComponent<idle::GridObject>();
    auto* joined = extra->AddComponent<idle::ActionNode>();
    joined->actionType = ActionType::EmployeeGreet;
    owner->ownerField = scene.Actors().Playfield();
    auto before = floor.nodesChanged.Count();
    // Puts the node in the floor's list for its action type, so the type must be set by now. It
    // goes to the end, where back() finds it.
    joined->Init(owner);
    EXPECT_GT(floor.nodesChanged.Count(), before) << "joining";
    EXPECT_EQ(floor.Nodes(ActionType::EmployeeGreet).back().Get(), joined);
    before = floor.nodesChanged.Count();
    // Destroyed within the call, so again no frame passes between the two readings.
    engine::DestroyImmediate(extra);
    EXPECT_GT(floor.nodesChanged.Count(), before) << "going away";
}
