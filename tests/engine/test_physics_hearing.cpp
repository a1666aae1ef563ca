// Who hears trigger contacts: behaviours whose class overrides OnTriggerEnter or OnTriggerExit,
// counted on their objects from when they are added until they are destroyed. The physics world
// follows only the pairs somebody hears, and its calls are those of a world following every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"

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

// ---------------------------------------------------------------------------------------------
// The trigger pass with listeners on some objects only

// Every call a listener gets, in order: "<listener's object>:enter:<other>" / ":exit:".
std::vector<std::string>* g_calls = nullptr;
class Listener : public Behaviour {
public:
    void OnTriggerEnter(Collider* other) override { Log("enter", other); }
    void OnTriggerExit(Collider* other) override { Log("exit", other); }

private:
    void Log(const char* what, Collider* other) {
        if (g_calls) g_calls->push_back(GetName() + ":" + what + ":" + other->GetName());
    }
};

class HearingTest : public ::testing::Test {
protected:
    HearingTest() { g_calls = &calls; }
    ~HearingTest() override { g_calls = nullptr; }

    GameObject* Box(const std::string& name, glm::vec3 pos, bool trigger, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->SetIsTrigger(trigger);
        return go;
    }
    void Step() { engine.Step(0.02); }
    // The calls since the last look.
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }
    static std::size_t Contacts() { return Physics::World().ContactCount(); }

    std::vector<std::string> calls;
    Engine engine;
};

using Calls = std::vector<std::string>;

// A listener added while two colliders touch hears no enter for them (the contact began before),
// but hears them part; also when the other moves within the same step the listener came, and
// whichever side it is on.
TEST_F(HearingTest, ALateListenerHearsThePartingOfAContactButNotItsStart) {
    for (const bool onZone : {true, false}) {
        SCOPED_TRACE(onZone ? "listener on the trigger" : "listener on the other side");
        GameObject* zone = Box("zone", {0, 0, 0}, true);
        GameObject* actor = Box("actor", {0.5f, 0, 0}, false);
        Step();
        EXPECT_EQ(Contacts(), 0u);  // nobody hears them
        (onZone ? zone : actor)->AddComponent<Listener>();
        actor->transform()->SetPosition({0.6f, 0, 0});
        Step();
        EXPECT_EQ(TakeCalls(), Calls{});
        EXPECT_EQ(Contacts(), 1u);
        actor->transform()->SetPosition({3, 0, 0});
        Step();
        EXPECT_EQ(TakeCalls(), (Calls{onZone ? "zone:exit:actor" : "actor:exit:zone"}));
        actor->transform()->SetPosition({0, 0, 0});
        Step();
        EXPECT_EQ(TakeCalls(), (Calls{onZone ? "zone:enter:actor" : "actor:enter:zone"}));
        DestroyImmediate(zone);
        DestroyImmediate(actor);
        TakeCalls();
    }
}

// Colliders that hear keep being found under the numbers the world gives them as others come and
// go: a door that takes the place of one that went, with a newcomer in the place it left, still
// holds the walker standing in it, and hears it leave and come back. With few doors (tested one
// by one) and with many (through cells).
TEST_F(HearingTest, ADoorThatTakesTheSlotOfOneThatWentKeepsItsWalker) {
    for (const int doors : {2, 8}) {
        SCOPED_TRACE(doors);
        GameObject* first = Box("first", {-40, 0, 0}, false);
        GameObject* walker = Box("walker", {4.0f * static_cast<float>(doors - 1) + 0.3f, 0, 0}, false);
        std::vector<GameObject*> made;
        for (int d = 0; d < doors; ++d) {
            made.push_back(Box("door" + std::to_string(d), {4.0f * static_cast<float>(d), 0, 0}, true));
            made.back()->AddComponent<Listener>();
        }
        const std::string door = made.back()->GetName();  // made last, around the walker
        Step();
        EXPECT_EQ(TakeCalls(), Calls{door + ":enter:walker"});
        first->GetComponent<BoxCollider>()->SetEnabled(false);
        GameObject* newcomer = Box("newcomer", {-80, 0, 0}, false);
        walker->transform()->SetPosition(made.back()->transform()->position() + glm::vec3(0.2f, 0, 0));
        Step();
        EXPECT_EQ(TakeCalls(), Calls{});
        walker->transform()->SetPosition({-20, 0, 0});
        Step();
        EXPECT_EQ(TakeCalls(), Calls{door + ":exit:walker"});
        walker->transform()->SetPosition(made.back()->transform()->position());
        Step();
        EXPECT_EQ(TakeCalls(), Calls{door + ":enter:walker"});
        for (GameObject* go : made) DestroyImmediate(go);
        for (GameObject* go : {first, walker, newcomer}) DestroyImmediate(go);
        TakeCalls();
    }
}

// A collider hears through its rigid body's object: from the start, and from when the body comes
// while the collider already touches (no enter then, the exit later). The body gone, nobody hears
// the pair and it is dropped without a call.
TEST_F(HearingTest, ListenersOnARigidBodysObjectHearItsColliders) {
    Box("zone", {0, 0, 0}, true);
    GameObject* cart = GameObject::Create("cart");
    cart->AddComponent<Listener>();
    cart->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* basket = Box("basket", {3, 0, 0}, false, cart->transform());
    Step();
    cart->transform()->SetPosition({-2.5f, 0, 0});
    Step();
    EXPECT_EQ(TakeCalls(), Calls{"cart:enter:zone"});
    cart->transform()->SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(TakeCalls(), Calls{"cart:exit:zone"});

    // A crate with a listener but no body yet: its box, on a child, touches the zone unheard.
    GameObject* crate = GameObject::Create("crate");
    crate->AddComponent<Listener>();
    Box("lid", {0.5f, 0.5f, 0}, false, crate->transform());
    Step();
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(Contacts(), 0u);
    auto* body = crate->AddComponent<Rigidbody>();
    body->isKinematic = true;
    Step();
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(Contacts(), 1u);
    DestroyImmediate(body);
    Step();
    EXPECT_EQ(Contacts(), 0u);
    crate->transform()->SetPosition({5, 0, 0});
    Step();
    EXPECT_EQ(TakeCalls(), Calls{});
    (void)basket;
}

// Pairs of colliders that nobody hears are not kept, however many touch; a listener that goes
// takes its pairs with it silently, and one that comes takes them on again.
TEST_F(HearingTest, PairsNobodyHearsAreNotKept) {
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 12; ++i) crowd.push_back(Box("c" + std::to_string(i), {0.05f * static_cast<float>(i), 0, 0}, i % 2 == 0));
    Step();
    for (GameObject* go : crowd) go->transform()->SetPosition(go->transform()->position() + glm::vec3(0, 0.05f, 0));
    Step();
    EXPECT_EQ(Contacts(), 0u);

    auto* ear = crowd[0]->AddComponent<Listener>();
    Step();
    EXPECT_EQ(Contacts(), 11u);  // c0 is a trigger: it pairs with every other
    EXPECT_EQ(TakeCalls(), Calls{});
    DestroyImmediate(ear);
    Step();
    EXPECT_EQ(Contacts(), 0u);
    crowd[1]->AddComponent<Listener>();  // not a trigger: it pairs with the six triggers
    Step();
    EXPECT_EQ(Contacts(), 6u);
    crowd[2]->transform()->SetPosition({20, 0, 0});
    Step();
    EXPECT_EQ(TakeCalls(), Calls{"c1:exit:c2"});
    EXPECT_EQ(Contacts(), 5u);
    EXPECT_EQ(TakeCalls(), Calls{});
}

// A collider that goes while touching ends the contact at once for the side that hears, whether
// it is switched off or destroyed, and also when the listener came after the contact began and no
// fixed step has run since.
TEST_F(HearingTest, ACollidersEndWhileTouchingIsAnExitForTheSideThatHears) {
    struct Case {
        const char* name;
        bool lateListener;
        bool destroy;
    };
    for (const Case& c : {Case{"switched off", false, false}, Case{"destroyed", false, true},
                          Case{"switched off, late listener", true, false}, Case{"destroyed, late listener", true, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* zone = Box("zone", {0, 0, 0}, true);
        GameObject* actor = Box("actor", {0.5f, 0, 0}, false);
        if (!c.lateListener) actor->AddComponent<Listener>();
        Step();
        EXPECT_EQ(TakeCalls(), c.lateListener ? Calls{} : Calls{"actor:enter:zone"});
        if (c.lateListener) actor->AddComponent<Listener>();
        if (c.destroy) DestroyImmediate(zone);
        else zone->GetComponent<Collider>()->SetEnabled(false);
        EXPECT_EQ(TakeCalls(), Calls{"actor:exit:zone"});
        EXPECT_EQ(Contacts(), 0u);
        Step();
        EXPECT_EQ(TakeCalls(), Calls{});
        if (!c.destroy) DestroyImmediate(zone);
        DestroyImmediate(actor);
    }
}

// The model: every pair followed, as a world that does not know who listens would. After each
// change and each fixed step the listeners must have heard what the model says, in its order.
class Model {
public:
    explicit Model(const std::vector<Collider*>& colliders) : colliders_(colliders) {}

    // A collider about to go: the exits of its contacts, in the order of the pairs.
    Calls Leaving(const Collider* c) {
        Calls out;
        for (auto it = contacts_.begin(); it != contacts_.end();) {
            if (it->first == c || it->second == c) {
                Tell(*it, "exit", out);
                it = contacts_.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    // A fixed step: exits of the pairs that parted, then enters of those that met.
    Calls Step() {
        const Pairs now = Touching();
        Calls out;
        for (const Pair& p : contacts_)
            if (!now.count(p)) Tell(p, "exit", out);
        for (const Pair& p : now)
            if (!contacts_.count(p)) Tell(p, "enter", out);
        contacts_ = now;
        return out;
    }
    // The pairs touching now that somebody hears.
    std::size_t Heard() const {
        auto hears = [](const Collider* c) {
            if (c->gameObject()->HearsTriggers()) return true;
            const Rigidbody* body = c->attachedRigidbody();
            return body && body->gameObject()->HearsTriggers();
        };
        return static_cast<std::size_t>(
            std::count_if(contacts_.begin(), contacts_.end(), [&](const Pair& p) { return hears(p.first) || hears(p.second); }));
    }

private:
    // Ordered as the world orders its pairs: by the ids of the two colliders, lower first.
    struct ById {
        bool operator()(const std::pair<const Collider*, const Collider*>& x, const std::pair<const Collider*, const Collider*>& y) const {
            const auto key = [](const auto& p) { return std::pair(p.first->GetInstanceID(), p.second->GetInstanceID()); };
            return key(x) < key(y);
        }
    };
    using Pair = std::pair<const Collider*, const Collider*>;
    using Pairs = std::set<Pair, ById>;

    static bool Registered(const Collider* c) { return c->enabled() && c->gameObject()->activeInHierarchy(); }
    Pairs Touching() const {
        Pairs out;
        std::vector<physics::WorldShape> shapes(colliders_.size());
        for (std::size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->ComputeWorldShape(shapes[i]);
        for (std::size_t i = 0; i < colliders_.size(); ++i)
            for (std::size_t j = i + 1; j < colliders_.size(); ++j) {
                const Collider* a = colliders_[i];
                const Collider* b = colliders_[j];
                if (!Registered(a) || !Registered(b) || (!a->isTrigger() && !b->isTrigger())) continue;
                if (a->gameObject() == b->gameObject()) continue;
                if (const Rigidbody* body = a->attachedRigidbody(); body && body == b->attachedRigidbody()) continue;
                if (!physics::Overlap(shapes[i], shapes[j])) continue;
                out.insert(a->GetInstanceID() < b->GetInstanceID() ? Pair{a, b} : Pair{b, a});
            }
        return out;
    }
    // Both sides, lower id first: the listeners of the collider's object, then those of its
    // body's object.
    static void Tell(const Pair& p, const char* what, Calls& out) {
        auto side = [&](const Collider* self, const Collider* other) {
            const GameObject* go = self->gameObject();
            if (go->IsDestroying()) return;
            std::vector<const GameObject*> objects{go};
            if (const Rigidbody* body = self->attachedRigidbody(); body && body->gameObject() != go) objects.push_back(body->gameObject());
            for (const GameObject* o : objects)
                for (const Listener* l : o->GetComponents<Listener>())
                    if (l->IsActiveAndEnabled()) out.push_back(o->GetName() + ":" + what + ":" + other->GetName());
        };
        side(p.first, p.second);
        side(p.second, p.first);
    }

    const std::vector<Collider*>& colliders_;
    Pairs contacts_;
};

// A busy world where listeners come, go and are switched off and on, bodies come and go on groups
// (some of which listen), colliders move, switch trigger flags and go off and on: the calls are
// the model's, change by change and step by step. Run with few listeners (tested against the list
// of those that hear) and with many (through the cells).
TEST_F(HearingTest, CallsMatchAWorldFollowingEveryPair) {
    for (const int percent : {3, 10, 70}) {
        SCOPED_TRACE(testing::Message() << percent << "% listening");
        std::mt19937 rng(static_cast<unsigned>(percent));
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto chance = [&](int p) { return static_cast<int>(rng() % 100) < p; };
        std::vector<GameObject*> groups, objects;
        std::vector<Collider*> colliders;
        for (int g = 0; g < 4; ++g) {
            groups.push_back(GameObject::Create("g" + std::to_string(g)));
            groups.back()->transform()->SetPosition({0, 1.5f * static_cast<float>(g), 0});
        }
        for (int i = 0; i < 60; ++i) {
            GameObject* go = GameObject::Create("o" + std::to_string(i), groups[static_cast<std::size_t>(i) % groups.size()]->transform());
            go->transform()->SetLocalPosition({uniform(0, 6), uniform(0, 1), uniform(0, 6)});
            Collider* c = nullptr;
            if (i % 3 == 0) {
                auto* sphere = go->AddComponent<SphereCollider>();
                sphere->SetRadius(uniform(0.2f, 0.8f));
                c = sphere;
            } else {
                auto* box = go->AddComponent<BoxCollider>();
                box->SetSize({uniform(0.3f, 1.5f), uniform(0.3f, 2.0f), uniform(0.3f, 1.5f)});
                c = box;
            }
            c->SetIsTrigger(i % 2 == 0);
            if (chance(percent)) go->AddComponent<Listener>();
            objects.push_back(go);
            colliders.push_back(c);
        }
        // A hall too big for the cells.
        GameObject* hall = Box("hall", {-8, 3, 3}, true);
        {
            hall->GetComponent<BoxCollider>()->SetSize({20, 10, 20});
            if (percent > 50) hall->AddComponent<Listener>();
            colliders.push_back(hall->GetComponent<Collider>());
        }
        Model model(colliders);
        EXPECT_EQ(TakeCalls(), Calls{});
        std::size_t heardPeak = 0;
        for (int step = 0; step < 400; ++step) {
            const int changes = static_cast<int>(rng() % 6);
            for (int k = 0; k < changes; ++k) {
                const std::size_t i = rng() % objects.size();
                GameObject* go = objects[i];
                Collider* c = colliders[i];
                GameObject* group = groups[rng() % groups.size()];
                switch (rng() % 11) {
                    case 0:
                    case 1:
                    case 2:
                        go->transform()->SetLocalPosition(go->transform()->localPosition() +
                                                          glm::vec3(uniform(-0.4f, 0.4f), 0, uniform(-0.4f, 0.4f)));
                        break;
                    case 3: c->SetIsTrigger(!c->isTrigger()); break;
                    case 4: {
                        Calls expected;
                        if (c->enabled()) expected = model.Leaving(c);
                        c->SetEnabled(!c->enabled());
                        ASSERT_EQ(TakeCalls(), expected) << "collider " << go->GetName() << " switched at step " << step;
                        break;
                    }
                    case 5: (rng() % 2 ? go : group)->AddComponent<Listener>(); break;
                    case 6: {
                        GameObject* holder = rng() % 3 ? go : group;
                        if (auto* l = holder->GetComponent<Listener>()) {
                            if (rng() % 2) DestroyImmediate(l);
                            else l->SetEnabled(!l->enabled());
                        }
                        break;
                    }
                    case 7:
                        if (auto* body = group->GetComponent<Rigidbody>()) DestroyImmediate(body);
                        else group->AddComponent<Rigidbody>()->isKinematic = true;
                        break;
                    case 8:
                        group->transform()->SetPosition(group->transform()->position() +
                                                        glm::vec3(uniform(-1.5f, 1.5f), 0, uniform(-0.5f, 0.5f)));
                        break;
                    case 9: go->transform()->SetLocalPosition({uniform(0, 6), uniform(0, 1), uniform(0, 6)}); break;  // a jump across cells
                    default: go->transform()->Rotate({0, 1, 0}, uniform(0, 90)); break;
                }
            }
            Step();
            ASSERT_EQ(TakeCalls(), model.Step()) << "at step " << step;
            ASSERT_EQ(Contacts(), model.Heard()) << "at step " << step;
            heardPeak = std::max(heardPeak, Contacts());
        }
        // Busy enough to show something.
        EXPECT_GT(heardPeak, 10u);
        for (GameObject* g : groups) DestroyImmediate(g);
        DestroyImmediate(hall);
        TakeCalls();
    }
}

}  // namespace

namespace {

// Walkers that nobody hears move about, mostly far from a few listening doors, as actors walk
// past elevators: the pass may leave their shapes unmeasured until something asks. The calls stay
// the model's when a walker gains a listener (it hears the partings of contacts older than
// itself), when a door moves onto walkers standing still, when a walker goes just as a listener
// comes to one it touches, and queries see every walker where it is. With few doors (tested one
// by one) and with many (through cells).
TEST_F(HearingTest, WalkersNobodyHearsMeetTheDoorsAndLateListenersAsAWorldFollowingEveryPair) {
    for (const int doorCount : {2, 7}) {
        SCOPED_TRACE(testing::Message() << doorCount << " doors");
        std::mt19937 rng(static_cast<unsigned>(doorCount));
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<GameObject*> doors, walkers;
        std::vector<Collider*> colliders;
        for (int d = 0; d < doorCount; ++d) {
            GameObject* door = Box("door" + std::to_string(d), {0, 0, 1.0f * static_cast<float>(d)}, true);
            door->AddComponent<Listener>();
            doors.push_back(door);
            colliders.push_back(door->GetComponent<Collider>());
        }
        GameObject* street = GameObject::Create("street");
        for (int i = 0; i < 40; ++i) {
            GameObject* w = Box("w" + std::to_string(i), {uniform(3, 10), 0, uniform(0, 6)}, i % 2 == 0, street->transform());
            w->GetComponent<BoxCollider>()->SetSize({0.6f, 1.5f, 0.6f});
            walkers.push_back(w);
            colliders.push_back(w->GetComponent<Collider>());
        }
        std::vector<char> resting(walkers.size(), 0);
        // Another walker that touches `w` where both stand now.
        auto touching = [&](GameObject* w) -> GameObject* {
            const Collider* a = w->GetComponent<Collider>();
            physics::WorldShape sa, sb;
            a->ComputeWorldShape(sa);
            for (GameObject* x : walkers) {
                const Collider* b = x->GetComponent<Collider>();
                if (x == w || !a->enabled() || !b->enabled() || (!a->isTrigger() && !b->isTrigger())) continue;
                b->ComputeWorldShape(sb);
                if (physics::Overlap(sa, sb)) return x;
            }
            return nullptr;
        };
        // A walker touching another, if one is found in a few tries.
        auto inCrowd = [&]() -> GameObject* {
            for (int k = 0; k < 20; ++k)
                if (GameObject* w = walkers[rng() % walkers.size()]; touching(w) && !w->GetComponent<Listener>()) return w;
            return nullptr;
        };
        Model model(colliders);
        std::size_t away = 0, lateExits = 0, doorsOnRest = 0;
        Transform* visiting = nullptr;
        glm::vec3 visitedFrom(0.0f);
        for (int step = 0; step < 600; ++step) {
            if (visiting) {
                visiting->SetPosition(visitedFrom);
                visiting = nullptr;
            }
            // Walkers listen only a step or two, so that most of the street stays unheard.
            for (GameObject* x : walkers)
                if (auto* l = x->GetComponent<Listener>(); l && rng() % 2) DestroyImmediate(l);
            GameObject* w = walkers[rng() % walkers.size()];
            switch (rng() % 10) {
                case 0:
                case 1:
                    // A listener arrives on a walker among others it touches already.
                    if (GameObject* x = inCrowd()) x->AddComponent<Listener>();
                    break;
                case 2:
                    // A listener arrives on a walker, and one it touches goes before the next pass.
                    if (GameObject* x = inCrowd()) {
                        x->AddComponent<Listener>();
                        Collider* c = touching(x)->GetComponent<Collider>();
                        const Calls expected = model.Leaving(c);
                        c->SetEnabled(false);
                        ASSERT_EQ(TakeCalls(), expected) << "at step " << step;
                    }
                    break;
                case 3:
                    for (GameObject* x : walkers)
                        if (!x->GetComponent<Collider>()->enabled() && rng() % 2) x->GetComponent<Collider>()->SetEnabled(true);
                    break;
                case 4: {
                    // A door moves onto a walker at rest, for one step.
                    Transform* door = doors[rng() % doors.size()]->transform();
                    for (std::size_t i = 0; i < walkers.size() && !visiting; ++i)
                        if (resting[i] && walkers[i]->transform()->position().x > 3) {
                            visiting = door;
                            visitedFrom = door->position();
                            door->SetPosition(walkers[i]->transform()->position() + glm::vec3(0.3f, 0, 0));
                            ++doorsOnRest;
                        }
                    // Sometimes a walker goes in the same step, so that the pass lays its cells anew.
                    if (Collider* c = w->GetComponent<Collider>(); c->enabled() && rng() % 2) {
                        const Calls expected = model.Leaving(c);
                        c->SetEnabled(false);
                        ASSERT_EQ(TakeCalls(), expected) << "at step " << step;
                    }
                    break;
                }
                case 5:
                    // The whole street shifts: every walker moves with it.
                    street->transform()->SetPosition(street->transform()->position() + glm::vec3(0, 0, uniform(-0.5f, 0.5f)));
                    break;
                default: break;
            }
            // Walkers walk a little, turning as they go, or rest a while; now and then one heads
            // for the doors and comes back.
            for (std::size_t i = 0; i < walkers.size(); ++i) {
                if (rng() % 20 == 0) resting[i] = !resting[i];
                if (resting[i]) continue;
                Transform* t = walkers[i]->transform();
                glm::vec3 p = t->localPosition() + glm::vec3(uniform(-0.3f, 0.3f), 0, uniform(-0.3f, 0.3f));
                if (rng() % 60 == 0) p.x = uniform(-0.5f, 1.5f);
                else if (p.x < 2 && rng() % 8 == 0) p.x = uniform(3, 10);
                p.x = std::clamp(p.x, -1.0f, 11.0f);
                p.z = std::clamp(p.z, -1.0f, 7.0f);
                t->SetLocalPosition(p);
                t->Rotate({0, 1, 0}, uniform(-20, 20));
                if (p.x > 2.5f) ++away;
            }
            const std::size_t before = calls.size();
            Step();
            const Calls expected = model.Step();
            for (std::size_t k = before; k < calls.size(); ++k)
                if (calls[k].rfind("w", 0) == 0 && calls[k].find(":exit:w") != std::string::npos) ++lateExits;
            ASSERT_EQ(TakeCalls(), expected) << "at step " << step;
            ASSERT_EQ(Contacts(), model.Heard()) << "at step " << step;
            // A query finds a walker where it stands, measured or not.
            Collider* c = walkers[rng() % walkers.size()]->GetComponent<Collider>();
            if (c->enabled()) {
                const auto found = Physics::OverlapSphere(c->bounds().center, 0.05f);
                ASSERT_NE(std::find(found.begin(), found.end(), c), found.end()) << "at step " << step;
            }
        }
        // The walkers were mostly away from the doors, doors came to resting walkers, and walkers
        // that listen heard other walkers part.
        EXPECT_GT(away, 8000u);
        EXPECT_GT(doorsOnRest, 10u);
        EXPECT_GT(lateExits, 5u);
        DestroyImmediate(street);
        for (GameObject* d : doors) DestroyImmediate(d);
        TakeCalls();
    }
}

}  // namespace
