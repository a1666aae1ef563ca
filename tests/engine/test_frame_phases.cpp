#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

class Quiet : public Behaviour {};
class Ticks : public Behaviour {
public:
    std::string label;
    void Update() override { g_calls->push_back(label + ":Update"); }
};
class TicksToo : public Ticks {};  // inherits the override
class AllPhases : public Behaviour {
public:
    std::string label;
    void FixedUpdate() override { g_calls->push_back(label + ":Fixed"); }
    void Update() override { g_calls->push_back(label + ":Update"); }
    void LateUpdate() override { g_calls->push_back(label + ":Late"); }
};
class Hidden : public Behaviour {
public:
    std::string label;

private:
    // Out of sight of the engine's check: it still runs.
    void LateUpdate() override { g_calls->push_back(label + ":Late"); }
};

static_assert(Behaviour::PhasesOf<Quiet>() == 0);
static_assert(Behaviour::PhasesOf<Ticks>() == Behaviour::kUpdatePhase);
static_assert(Behaviour::PhasesOf<TicksToo>() == Behaviour::kUpdatePhase);
static_assert(Behaviour::PhasesOf<AllPhases>() == Behaviour::kAllPhases);
static_assert(Behaviour::PhasesOf<Hidden>() & Behaviour::kLatePhase);

// Behaviours run their phases in the order they were enabled, whatever phases the others have,
// also after some of them went off and on again.
TEST(FramePhasesTest, EachPhaseRunsInEnableOrderOverTheBehavioursThatHaveIt) {
    std::vector<std::string> calls;
    g_calls = &calls;
    Engine engine;
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Quiet>();
    auto* a = go->AddComponent<AllPhases>();
    a->label = "a";
    auto* t = go->AddComponent<TicksToo>();
    t->label = "t";
    auto* h = go->AddComponent<Hidden>();
    h->label = "h";
    auto* b = go->AddComponent<AllPhases>();
    b->label = "b";
    engine.Step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Fixed", "b:Fixed", "a:Update", "t:Update", "b:Update", "a:Late",
                                               "h:Late", "b:Late"}));
    calls.clear();
    a->SetEnabled(false);
    a->SetEnabled(true);  // now last
    t->SetEnabled(false);
    engine.Step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Fixed", "a:Fixed", "b:Update", "a:Update", "h:Late", "b:Late",
                                               "a:Late"}));
    g_calls = nullptr;
}

}  // namespace

namespace {

// Pauses its Update whenever told to; counts the frames it ran.
class Sleeper : public Behaviour {
public:
    int updates = 0;
    bool sleepNow = false;
    void Update() override {
        ++updates;
        if (sleepNow) PauseUpdateUntilMoved();
    }
};

}  // namespace

// A paused behaviour costs nothing until its transform, or one above it, moves (it is back in
// the next frame), or it is resumed; disabling it ends the pause, and it runs after those that
// stayed in the phase.
TEST(FramePhasesTest, APausedUpdateComesBackWhenItsTransformMovesOrItIsResumed) {
    std::vector<std::string> calls;
    g_calls = &calls;
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    auto* sleeper = child->AddComponent<Sleeper>();
    auto* other = GameObject::Create("other")->AddComponent<Ticks>();
    other->label = "other";
    sleeper->sleepNow = true;
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 1);
    EXPECT_TRUE(sleeper->UpdatePaused());
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 1);

    parent->transform()->SetLocalPosition({1, 0, 0});  // the parent moves: the child moved
    sleeper->sleepNow = false;
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 2);
    EXPECT_FALSE(sleeper->UpdatePaused());

    sleeper->PauseUpdateUntilMoved();
    child->transform()->SetLocalPosition({1, 0, 0});  // moves again before the next frame
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 3);

    // Setting what is already there is no move.
    sleeper->PauseUpdateUntilMoved();
    child->transform()->SetLocalPosition({1, 0, 0});
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 3);
    sleeper->ResumeUpdate();
    calls.clear();
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 4);

    sleeper->PauseUpdateUntilMoved();
    sleeper->SetEnabled(false);
    EXPECT_FALSE(sleeper->UpdatePaused());
    sleeper->SetEnabled(true);
    engine.Step(1.0 / 60);
    EXPECT_EQ(sleeper->updates, 5);

    // Paused, then destroyed: a later move of what was its parent finds nothing to wake.
    sleeper->PauseUpdateUntilMoved();
    Destroy(child);
    engine.Step(1.0 / 60);
    parent->transform()->SetLocalPosition({2, 0, 0});
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>(4, "other:Update")));
}
