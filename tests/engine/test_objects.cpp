#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/Transform.h"

using namespace engine;

namespace {

// Records every lifecycle call as "name:Event".
std::vector<std::string>* g_calls = nullptr;

class Probe : public Behaviour {
public:
    std::string label = "probe";
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { ++fixedCount; }
    void Update() override {
        ++updateCount;
        if (logUpdates) Log("Update");
    }
    void LateUpdate() override { ++lateCount; }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Log("Quit"); }
    int fixedCount = 0, updateCount = 0, lateCount = 0;
    bool logUpdates = false;

private:
    void Log(const char* what) {
        if (g_calls) g_calls->push_back(label + ":" + what);
    }
};

class ObjectsTest : public ::testing::Test {
protected:
    ObjectsTest() { g_calls = &calls; }
    ~ObjectsTest() override { g_calls = nullptr; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60.0);
    }
    Engine engine;
    std::vector<std::string> calls;
};

TEST_F(ObjectsTest, LifecycleRunsInOrderAndUpdatesOncePerFrame) {
    GameObject* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    EXPECT_EQ(calls, (std::vector<std::string>{"probe:Awake", "probe:OnEnable"}));
    Frames(1);
    EXPECT_EQ(calls.back(), "probe:Start");
    EXPECT_EQ(p->updateCount, 1);
    EXPECT_EQ(p->lateCount, 1);
    Frames(59);
    EXPECT_EQ(p->updateCount, 60);
    // 60 frames of 1/60 s hold 50 fixed steps of 0.02 s.
    EXPECT_EQ(p->fixedCount, 50);
    engine.DestroyImmediate(go);
    EXPECT_EQ(calls[calls.size() - 2], "probe:OnDisable");
    EXPECT_EQ(calls.back(), "probe:OnDestroy");
}

TEST_F(ObjectsTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    Frames(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(p->updateCount, 0);
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"probe:Awake", "probe:OnEnable"}));
    Frames(1);
    EXPECT_EQ(p->updateCount, 1);
    go->SetActive(false);
    EXPECT_EQ(calls.back(), "probe:OnDisable");
    Frames(1);
    EXPECT_EQ(p->updateCount, 1);
}

TEST_F(ObjectsTest, ParentDeactivationReachesChildrenAndDisabledBehaviourSkipsUpdate) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->transform());
    auto* p = child->AddComponent<Probe>();
    Frames(1);
    parent->SetActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    Frames(1);
    EXPECT_EQ(p->updateCount, 1);
    parent->SetActive(true);
    p->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(p->updateCount, 1);
    p->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(p->updateCount, 2);
}

TEST_F(ObjectsTest, DestroyWaitsForEndOfFrameAndRefsReadEmptyAfter) {
    GameObject* go = GameObject::Create("a");
    GameObject* child = GameObject::Create("child", go->transform());
    auto* p = child->AddComponent<Probe>();
    Ref<GameObject> ref(go);
    Ref<Probe> childRef(p);
    Destroy(go);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    EXPECT_TRUE(go->IsDestroying());
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(ObjectsTest, DelayedDestroyUsesScaledTime) {
    Ref<GameObject> ref(GameObject::Create("a"));
    Destroy(ref.Get(), 0.5);
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(ObjectsTest, TemplatesRunAwakeAfterTheWholeTreeIsBuilt) {
    struct Reader : Behaviour {
        int value = 0;
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    auto prefab = MakePrefab("Thing", [](GameObject& root) {
        auto* r = root.AddComponent<Reader>();
        r->value = 7;  // set after AddComponent: Awake must still see it
        GameObject::Create("Child", root.transform())->AddComponent<Reader>()->value = 3;
    });
    GameObject* a = Instantiate(prefab);
    GameObject* b = Instantiate(prefab);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetComponent<Reader>()->seenInAwake, 7);
    EXPECT_EQ(a->GetComponentInChildren<Reader>(), a->GetComponent<Reader>());
    auto all = a->GetComponentsInChildren<Reader>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->seenInAwake, 3);
    EXPECT_EQ(a->GetName(), "Thing");
}

TEST_F(ObjectsTest, UnknownTemplateIsAClearError) {
    try {
        Templates::Load("NoSuchThing");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchThing"), std::string::npos);
    }
}

TEST_F(ObjectsTest, GetComponentsInChildrenSkipsInactiveUnlessAsked) {
    GameObject* root = GameObject::Create("root");
    GameObject* off = GameObject::Create("off", root->transform());
    off->AddComponent<Probe>();
    off->SetActive(false);
    root->AddComponent<Probe>();
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
}

// Classes for the lookups by type: a base and two leaves, one of them also an interface that is
// not a component (its pointer sits apart from the component's), and a plain component.
struct Touchable {
    virtual ~Touchable() = default;
    int touches = 0;
};
class Shape : public Behaviour {};
class Square final : public Shape, public Touchable {};
class Circle final : public Shape {};
class Label final : public Component {};

template <class T>
void ExpectLookupsAnswerAsTheCast(Component* c) {
    // Twice: the first answer is worked out, the second remembered.
    for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(ComponentAs<T>(c), dynamic_cast<T*>(c)) << typeid(T).name() << " ask " << ask;
}

TEST_F(ObjectsTest, LookupsByTypeAnswerAsTheCastForEveryClass) {
    GameObject* a = GameObject::Create("a");
    Square* square = a->AddComponent<Square>();
    Label* label = a->AddComponent<Label>();
    GameObject* b = GameObject::Create("b");
    Circle* circle = b->AddComponent<Circle>();
    for (Component* c : {static_cast<Component*>(a->transform()), static_cast<Component*>(square), static_cast<Component*>(label),
                         static_cast<Component*>(circle)}) {
        ExpectLookupsAnswerAsTheCast<Shape>(c);
        ExpectLookupsAnswerAsTheCast<Square>(c);
        ExpectLookupsAnswerAsTheCast<Circle>(c);
        ExpectLookupsAnswerAsTheCast<Touchable>(c);
        ExpectLookupsAnswerAsTheCast<Label>(c);
        ExpectLookupsAnswerAsTheCast<Behaviour>(c);
        ExpectLookupsAnswerAsTheCast<Transform>(c);
    }
    EXPECT_EQ(ComponentAs<Shape>(nullptr), nullptr);
    // The interface is reached at its own address.
    Touchable* touch = a->GetComponent<Touchable>();
    ASSERT_EQ(touch, static_cast<Touchable*>(square));
    EXPECT_NE(static_cast<void*>(touch), static_cast<void*>(static_cast<Component*>(square)));
    EXPECT_EQ(a->GetComponent<Shape>(), square);
    EXPECT_EQ(b->GetComponent<Shape>(), circle);
    EXPECT_EQ(b->GetComponent<Square>(), nullptr);
    EXPECT_EQ(a->GetComponents<Component>().size(), 3u);
    // A component being destroyed is no longer found, though its class still is one.
    b->AddComponent<Square>();
    DestroyImmediate(circle);
    EXPECT_EQ(b->GetComponents<Shape>().size(), 1u);
    EXPECT_NE(b->GetComponent<Shape>(), nullptr);
}

TEST_F(ObjectsTest, ScenesReplaceObjectsExceptSurvivors) {
    int built = 0;
    engine.RegisterScene("Game", [&] {
        ++built;
        GameObject::Create("fresh");
    });
    Ref<GameObject> stays(GameObject::Create("stays"));
    Ref<GameObject> goes(GameObject::Create("goes"));
    DontDestroyOnLoad(stays.Get());
    engine.LoadScene("Game");
    EXPECT_TRUE(stays);
    EXPECT_FALSE(goes);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(engine.activeScene().name(), "Game");
    EXPECT_NE(engine.Find("fresh"), nullptr);
    EXPECT_THROW(engine.LoadScene("Nope"), std::invalid_argument);
}

TEST_F(ObjectsTest, BackgroundLoadWaitsForActivation) {
    bool built = false;
    engine.RegisterScene("Game", [&] { built = true; });
    auto op = engine.LoadSceneAsync("Game");
    op->allowSceneActivation = false;
    Frames(3);
    EXPECT_FALSE(built);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(built);
    EXPECT_TRUE(op->isDone());
}

TEST_F(ObjectsTest, ApplicationEventsReachActiveBehaviours) {
    auto* p = GameObject::Create("a")->AddComponent<Probe>();
    auto* off = GameObject::Create("b")->AddComponent<Probe>();
    off->label = "off";
    off->gameObject()->SetActive(false);
    calls.clear();
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    engine.Quit();
    EXPECT_EQ(calls, (std::vector<std::string>{"probe:Pause", "probe:Resume", "probe:Quit"}));
    (void)p;
}

TEST_F(ObjectsTest, DestroyDuringUpdateIsSafe) {
    struct Killer : Behaviour {
        Ref<GameObject> victim;
        void Update() override {
            if (victim) DestroyImmediate(victim.Get());
        }
    };
    auto* victim = GameObject::Create("victim")->AddComponent<Probe>();
    auto* k = GameObject::Create("killer")->AddComponent<Killer>();
    k->victim = victim->gameObject();
    Frames(3);
    EXPECT_FALSE(k->victim);
}

// Components waiting for their Awake (inside an instantiation) or their Start (until the next
// frame) and destroyed meanwhile are dropped from the waiting lists: they never get the call, and
// those after them still do, in order. The sanitizer build sees any use of a freed one.
TEST_F(ObjectsTest, DestroyedWhileWaitingForAwakeOrStartIsNeverCalled) {
    struct Remover : Probe {
        Ref<GameObject> victimObject;
        Ref<Component> victimComponent;
        bool inStart = false;
        void Awake() override {
            Probe::Awake();
            if (!inStart) Hit();
        }
        void Start() override {
            Probe::Start();
            if (inStart) Hit();
        }
        void Hit() {
            if (victimComponent) DestroyImmediate(victimComponent.Get());
            if (victimObject) DestroyImmediate(victimObject.Get());
        }
    };
    for (const bool inStart : {false, true}) {
        SCOPED_TRACE(inStart ? "destroyed by a Start" : "destroyed by an Awake");
        calls.clear();
        auto prefab = MakePrefab("Tree", [inStart](GameObject& root) {
            auto* remover = root.AddComponent<Remover>();
            remover->label = "remover";
            remover->inStart = inStart;
            auto* sibling = root.AddComponent<Probe>();
            sibling->label = "sibling";  // a component of the same object
            remover->victimComponent = sibling;
            GameObject* child = GameObject::Create("Child", root.transform());
            child->AddComponent<Probe>()->label = "child";  // a whole object below
            remover->victimObject = child;
            GameObject::Create("Last", root.transform())->AddComponent<Probe>()->label = "last";
        });
        GameObject* root = Instantiate(prefab);
        Frames(1);
        const std::vector<std::string> expected =
            inStart ? std::vector<std::string>{"remover:Awake", "remover:OnEnable", "sibling:Awake", "sibling:OnEnable",
                                               "child:Awake", "child:OnEnable", "last:Awake", "last:OnEnable",
                                               "remover:Start", "sibling:OnDisable", "sibling:OnDestroy",
                                               "child:OnDisable", "child:OnDestroy", "last:Start"}
                    : std::vector<std::string>{"remover:Awake", "remover:OnEnable", "last:Awake", "last:OnEnable",
                                               "remover:Start", "last:Start"};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(root->transform()->childCount(), 1u);
        DestroyImmediate(root);
    }
}

// A lifeline is made when a Ref first asks for one; deaths count only lifelines that were alive,
// so a death of an object nobody held leaves the count (and every cache built on it) alone.
TEST_F(ObjectsTest, DeathsCountOnlyObjectsSomebodyHeld) {
    GameObject* unheld = GameObject::Create("unheld");
    GameObject* held = GameObject::Create("held");
    Ref<GameObject> ref(held);
    struct LateHolder : Component {
        Ref<Component>* out = nullptr;
        void OnDestroy() override { *out = this; }  // held for the first time while going
    };
    Ref<Component> late;
    GameObject* lateObject = GameObject::Create("late");
    lateObject->AddComponent<LateHolder>()->out = &late;
    const std::uint64_t before = Object::Deaths();
    DestroyImmediate(unheld);
    EXPECT_EQ(Object::Deaths(), before);
    DestroyImmediate(held);
    EXPECT_EQ(Object::Deaths(), before + 1);
    EXPECT_FALSE(ref);
    DestroyImmediate(lateObject);
    EXPECT_EQ(Object::Deaths(), before + 2);  // the component, held from its OnDestroy on
    EXPECT_FALSE(late);
}

// A dead object's lifeline slot is the next one handed out: whatever held the dead object (a
// handle, a copy of it, an event's member handler) must stay dead while the new object's reads
// alive, in the same slot.
TEST_F(ObjectsTest, HoldersOfADeadObjectStayDeadWhenItsSlotGoesToAnother) {
    struct Listener : Component {
        int heard = 0;
        void Hear(int n) { heard += n; }
    };
    Event<int> event;
    GameObject* first = GameObject::Create("first");
    auto* firstListener = first->AddComponent<Listener>();
    event.Add(firstListener, &Listener::Hear);
    Ref<GameObject> old(first);
    const Ref<GameObject> copy = old;
    DestroyImmediate(first);

    GameObject* second = GameObject::Create("second");
    auto* secondListener = second->AddComponent<Listener>();
    Ref<GameObject> fresh(second);
    ASSERT_EQ(fresh.line().slot(), old.line().slot());
    event.Add(secondListener, &Listener::Hear);
    event.Invoke(5);  // calls into freed memory if the first listener's handler ran

    EXPECT_FALSE(old);
    EXPECT_FALSE(copy);
    EXPECT_EQ(fresh.Get(), second);
    EXPECT_FALSE(old == fresh);
    EXPECT_EQ(secondListener->heard, 5);
    EXPECT_EQ(event.Count(), 1u);  // the dead handler was dropped, the new one kept
    DestroyImmediate(second);
    EXPECT_FALSE(fresh);
}

// Behaviours leave holes in the frame's lists when they go; once the holes are many the lists
// are closed up. Order and places must survive it: the rest run in their order, and a behaviour
// disabled after the closing up is the one taken out.
TEST_F(ObjectsTest, UpdateOrderAndPlacesSurviveClosingUpTheLists) {
    std::vector<int> ran;
    struct Counter : Behaviour {
        int id = 0;
        std::vector<int>* ran = nullptr;
        void Update() override { ran->push_back(id); }
    };
    std::vector<Counter*> all;
    for (int id = 0; id < 200; ++id) {
        auto* c = GameObject::Create("c")->AddComponent<Counter>();
        c->id = id;
        c->ran = &ran;
        all.push_back(c);
    }
    std::vector<int> alive;
    for (int id = 0; id < 200; ++id) {
        if (id >= 10 && id % 3 != 0) DestroyImmediate(all[static_cast<std::size_t>(id)]->gameObject());
        else alive.push_back(id);
    }
    auto frame = [&] {
        ran.clear();
        Frames(1);
        return ran;
    };
    EXPECT_EQ(frame(), alive);  // with the holes; closed up at the end of this frame
    EXPECT_EQ(frame(), alive);
    EXPECT_EQ(engine.UpdateListSize(), alive.size());

    all[12]->SetEnabled(false);
    all[195]->SetEnabled(false);
    std::erase(alive, 12);
    std::erase(alive, 195);
    EXPECT_EQ(frame(), alive);
    all[12]->SetEnabled(true);  // back at the end
    alive.push_back(12);
    EXPECT_EQ(frame(), alive);
}

TEST(TransformTest, HierarchyKeepsWorldPlacementOrLocalValues) {
    Engine engine;
    Transform* parent = GameObject::Create("p")->transform();
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    parent->SetLocalScale(glm::vec3(2));
    Transform* child = GameObject::Create("c")->transform();
    child->SetPosition({10, 0, 5});
    child->SetParent(parent, true);
    EXPECT_NEAR(glm::distance(child->position(), glm::vec3(10, 0, 5)), 0, 1e-4);
    // +90 about Y turns forward (+Z) to +X; the child at world +Z of the parent is at local -X / 2.
    EXPECT_NEAR(glm::distance(child->localPosition(), glm::vec3(-2.5f, 0, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(parent->forward(), glm::vec3(1, 0, 0)), 0, 1e-5);
    Transform* other = GameObject::Create("o")->transform();
    other->SetLocalPosition({1, 0, 0});
    other->SetParent(parent, false);
    EXPECT_NEAR(glm::distance(other->localPosition(), glm::vec3(1, 0, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(other->position(), glm::vec3(10, 0, -2)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(parent->InverseTransformPoint(other->position()), glm::vec3(1, 0, 0)), 0, 1e-4);
    EXPECT_EQ(parent->childCount(), 2);
    EXPECT_EQ(parent->GetChild(1), other);
    EXPECT_EQ(parent->Find("o"), other);
    other->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), other);
}

TEST(TransformTest, LookAtAndEulerRoundTrip) {
    Engine engine;
    Transform* t = GameObject::Create("t")->transform();
    t->SetPosition({1, 2, 3});
    t->LookAt(glm::vec3(1, 2, -7));
    EXPECT_NEAR(glm::distance(t->forward(), glm::vec3(0, 0, -1)), 0, 1e-5);
    EXPECT_NEAR(t->eulerAngles().y, 180.0f, 1e-3);
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(45, 0, 300)}) {
        const glm::quat q = Transform::Euler(e);
        const glm::quat back = Transform::Euler(Transform::ToEuler(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
    t->Rotate({0, 90, 0});
    EXPECT_NEAR(glm::distance(t->forward(), glm::vec3(-1, 0, 0)), 0, 1e-5);
}

TEST(TransformTest, ZeroScaleParentDoesNotPoisonChildren) {
    Engine engine;
    Transform* parent = GameObject::Create("p")->transform();
    Transform* child = GameObject::Create("c", parent)->transform();
    parent->SetLocalScale(glm::vec3(0));
    const glm::vec3 local = parent->InverseTransformPoint({1, 1, 1});
    EXPECT_FALSE(std::isnan(local.x));
    child->SetPosition({0, 0, 0});
    EXPECT_FALSE(std::isnan(child->localPosition().x));
}

}  // namespace
