#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"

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
