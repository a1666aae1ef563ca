#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UISystem.h"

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
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Fixed", "b:Fixed", "a:Update", "t:Update", "b:Update", "a:Late", "h:Late", "b:Late"}));
    calls.clear();
    a->SetEnabled(false);
    a->SetEnabled(true);  // now last
    t->SetEnabled(false);
    engine.Step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Fixed", "a:Fixed", "b:Update", "a:Update", "h:Late", "b:Late", "a:Late"}));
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

namespace {

// Made by a Maker in its first FixedUpdate.
class StartLogger : public AllPhases {
public:
    void Start() override { g_calls->push_back(label + ":Start"); }
};
class Maker : public Behaviour {
public:
    bool made = false;
    void FixedUpdate() override {
        g_calls->push_back("maker:Fixed");
        if (made) return;
        made = true;
        GameObject::Create("child")->AddComponent<StartLogger>()->label = "child";
    }
};

// A behaviour added during the fixed steps starts before its first Update of the same frame; its
// own FixedUpdate waits for the next fixed step after that Start.
TEST(FramePhasesTest, ABehaviourCreatedDuringTheFixedStepsStartsBeforeItsFirstUpdate) {
    std::vector<std::string> calls;
    g_calls = &calls;
    Engine engine;
    GameObject::Create("maker")->AddComponent<Maker>();
    engine.Step(0.02);  // one fixed step: the child is made in it
    EXPECT_EQ(calls, (std::vector<std::string>{"maker:Fixed", "child:Start", "child:Update", "child:Late"}));
    calls.clear();
    engine.Step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"maker:Fixed", "child:Fixed", "child:Update", "child:Late"}));
}

// Logs its Start and every phase; may leave the Update phase from its OnEnable, before it starts.
class Phased : public AllPhases {
public:
    bool pauseOnEnable = false;
    void OnEnable() override {
        if (pauseOnEnable) PauseUpdate();
    }
    void Start() override { g_calls->push_back(label + ":Start"); }
};

// Each phase list closes up its own holes: many Updates paused leave the other lists as they are.
// Every phase still runs in order over the behaviours in it and takes out the right one when one
// is disabled; a behaviour that left the Update phase before it started runs it once resumed.
TEST(FramePhasesTest, PhaseListsCloseUpOnTheirOwnAndKeepEveryPlace) {
    std::vector<std::string> calls;
    g_calls = &calls;
    Engine engine;
    std::vector<Phased*> all;
    for (int i = 0; i < 120; ++i) {
        auto* p = GameObject::Create("p")->AddComponent<Phased>();
        p->label = std::to_string(i);
        all.push_back(p);
    }
    GameObject* earlyObject = GameObject::Create("early");
    earlyObject->SetActive(false);
    auto* early = earlyObject->AddComponent<Phased>();
    early->label = "early";
    early->pauseOnEnable = true;
    earlyObject->SetActive(true);

    // One frame of one fixed step: the labels of each phase, in order, after those of Start.
    auto frame = [&](const std::vector<std::string>& starts, const std::vector<Phased*>& fixedAndLate,
                     const std::vector<Phased*>& update) {
        std::vector<std::string> expected = starts;
        for (const Phased* p : fixedAndLate) expected.push_back(p->label + ":Fixed");
        for (const Phased* p : update) expected.push_back(p->label + ":Update");
        for (const Phased* p : fixedAndLate) expected.push_back(p->label + ":Late");
        calls.clear();
        engine.Step(0.02);
        EXPECT_EQ(calls, expected);
    };
    std::vector<Phased*> everyone = all;
    everyone.push_back(early);
    std::vector<std::string> starts;
    for (const Phased* p : everyone) starts.push_back(p->label + ":Start");
    frame(starts, everyone, all);

    // Two of three leave the Update phase: that list is closed up at the end of the next frame.
    std::vector<Phased*> updating;
    for (int i = 0; i < 120; ++i) {
        if (i % 3 == 0) updating.push_back(all[static_cast<std::size_t>(i)]);
        else all[static_cast<std::size_t>(i)]->PauseUpdate();
    }
    frame({}, everyone, updating);
    frame({}, everyone, updating);

    // Out of all three lists, in places the closing up moved in one list and not in the others.
    for (Phased* gone : {all[3], all[4], all[117]}) {
        gone->SetEnabled(false);
        std::erase(everyone, gone);
        std::erase(updating, gone);
    }
    // Back in the Update phase, after the others, in the order resumed.
    for (Phased* back : {early, all[5], all[1]}) {
        back->ResumeUpdate();
        updating.push_back(back);
    }
    frame({}, everyone, updating);
    frame({}, everyone, updating);
    g_calls = nullptr;
}

TEST(FramePhasesTest, ThePlatformSystemsAreBuiltInTheirDeclaredOrderWhoeverAsksFirst) {
    Engine engine;
    CameraRig::Get();  // asked for first: it still comes last
    const auto& systems = engine.Systems();
    ASSERT_EQ(systems.size(), 4u);
    EXPECT_NE(dynamic_cast<InputSystem*>(systems[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<PhysicsWorld*>(systems[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<UISystem*>(systems[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<CameraRig*>(systems[3].get()), nullptr);
    EXPECT_EQ(&Physics::World(), systems[1].get());
    EXPECT_EQ(&UISystem::Of(engine), systems[2].get());
}

class FixedCounter : public Behaviour {
public:
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

TEST(FramePhasesTest, TimeBeyondSixteenFixedStepsIsDroppedAndSaidOnceWithTheAmount) {
    LogCapture log;
    Engine engine;
    auto* counter = GameObject::Create("counter")->AddComponent<FixedCounter>();
    engine.Step(0.5);  // 25 fixed steps are due: 16 run, 9 x 0.02 s are dropped
    EXPECT_EQ(counter->fixed, 16);
    EXPECT_NEAR(engine.time().droppedTime, 0.18, 1e-9);
    ASSERT_EQ(log.CountContaining("fixed time were dropped"), 1u);
    EXPECT_TRUE(log.Contains(" 0.18")) << log.Lines().back().text;
    engine.Step(1.0);  // dropped again, said no more
    EXPECT_EQ(counter->fixed, 32);
    EXPECT_NEAR(engine.time().droppedTime, 0.18 + 0.68, 1e-9);
    EXPECT_EQ(log.CountContaining("fixed time were dropped"), 1u);
    engine.Step(0.02);  // a frame within the limit drops nothing
    EXPECT_EQ(counter->fixed, 33);
    EXPECT_NEAR(engine.time().droppedTime, 0.86, 1e-9);
}

}  // namespace
