// Who hears trigger contacts: behaviours whose class overrides OnTriggerEnter or OnTriggerExit,
// counted on their objects from when they are added until they are destroyed.
#include <gtest/gtest.h>

#include "engine/Engine.h"

using namespace engine;

namespace {

class Ear : public Behaviour {
public:
    void OnTriggerEnter(Collider*) override {}
    void OnTriggerExit(Collider*) override {}
};
class EarToo : public Ear {};  // inherits the hooks
class EnterOnly : public Behaviour {
public:
    void OnTriggerEnter(Collider*) override {}
};
class HiddenExit : public Behaviour {
private:
    // Out of sight of the check: it still counts.
    void OnTriggerExit(Collider*) override {}
};
class Deaf : public Behaviour {
public:
    void Update() override {}
};

static_assert(Behaviour::PhasesOf<Ear>() == Behaviour::kTriggerHooks);
static_assert(Behaviour::PhasesOf<EarToo>() & Behaviour::kTriggerHooks);
static_assert(Behaviour::PhasesOf<EnterOnly>() & Behaviour::kTriggerHooks);
static_assert(Behaviour::PhasesOf<HiddenExit>() & Behaviour::kTriggerHooks);
static_assert(Behaviour::PhasesOf<Deaf>() == Behaviour::kUpdatePhase);
static_assert(!(Behaviour::PhasesOf<Behaviour>() & Behaviour::kTriggerHooks));

// An object hears while any of its behaviours that hear lives, enabled or not; the change counter
// moves only when an object starts or stops hearing.
TEST(TriggerHearingTest, AnObjectHearsFromItsFirstListenerUntilItsLastIsDestroyed) {
    Engine engine;
    GameObject* go = GameObject::Create("zone");
    const std::uint64_t start = GameObject::HearingChanges();
    go->AddComponent<Deaf>();
    EXPECT_FALSE(go->HearsTriggers());

    auto* ear = go->AddComponent<Ear>();
    EXPECT_TRUE(go->HearsTriggers());
    auto* enterOnly = go->AddComponent<EnterOnly>();
    EXPECT_EQ(GameObject::HearingChanges(), start + 1);

    ear->SetEnabled(false);  // a switched-off listener may be switched on again: it still counts
    EXPECT_TRUE(go->HearsTriggers());
    DestroyImmediate(ear);
    EXPECT_TRUE(go->HearsTriggers());
    Destroy(enterOnly);  // at the end of the frame
    EXPECT_TRUE(go->HearsTriggers());
    engine.Step(0.02);
    EXPECT_FALSE(go->HearsTriggers());
    EXPECT_EQ(GameObject::HearingChanges(), start + 2);

    // Listeners of other kinds, and objects going with their listeners.
    go->AddComponent<HiddenExit>();
    EXPECT_TRUE(go->HearsTriggers());
    GameObject* child = GameObject::Create("child", go->transform());
    child->AddComponent<EarToo>();
    EXPECT_TRUE(child->HearsTriggers());
    EXPECT_EQ(GameObject::HearingChanges(), start + 4);
    DestroyImmediate(go);
    EXPECT_EQ(GameObject::HearingChanges(), start + 6);
}

}  // namespace
