// The scene singleton: finding or creating the one instance, duplicates, scene loads, destruction,
// once-per-run hooks and the frame-stamped log.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "sdk/SceneSingleton.h"

using engine::Engine;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Follows a singleton component through its life: Instance() finds or creates it, its creation
// step registers it, its first frame runs the started hook, and its destruction sets a flag after
// which Instance() creates nothing. Two test types count their hook calls, one keeping the base's
// steps and one replacing two of them. Tests move time on with engine_->Step, because first frames
// and deferred destruction happen there. The singleton state is static and kept per type, so it
// outlives an engine and the fixture must reset it around each test.
struct HookCounts {
    int awakened = 0, started = 0, destroyed = 0;
    std::uint64_t startFrame = 0;
};
// Globals rather than members, because tests read the counts after the component that wrote them
// has been destroyed.
HookCounts g_hud;
HookCounts g_player;

// Passes itself as the template argument, which gives it state separate from Player's. It
// overrides the hooks only, so the base's own first-frame and destruction steps stay in force.
class MainHud : public kavo::SceneSingleton<MainHud> {
public:
    void Say(int n) { PrintLog("value {0}", n); }
    // The braces arrive as an argument, so the printed text must show {x} as it stands and not
    // expand it again.
    void Warn() { PrintWarn("careful {0}", "{x}"); }
    void Fail() { PrintError("broken"); }

protected:
    void SingletonAwakened() override { ++g_hud.awakened; }
    void SingletonStarted() override {
        ++g_hud.started;
        // Kept so a test can compare the frame of the hook with the frame stamped into the log
        // line.
        g_hud.startFrame = engine::Time::frameCount();
    }
    void SingletonDestroyed() override { ++g_hud.destroyed; }
};

// Brings its own first-frame and destruction handling, replacing the base's.
class Player : public kavo::SceneSingleton<Player> {
public:
    // Does not call the base's Start, so neither the started flag nor SingletonStarted is reached.
    void Start() override { ++ownStarts; }
    // Empty on purpose: the destroyed flag stays unset, so a later Instance() may create again.
    void OnDestroy() override {}
    int ownStarts = 0;

protected:
    void SingletonAwakened() override { ++g_player.awakened; }
    void SingletonStarted() override { ++g_player.started; }
    void SingletonDestroyed() override { ++g_player.destroyed; }
};

class SceneSingletonTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the engine already exists, but no singleton
    // component has been added yet.
    SceneSingletonTest() {
        kavo::SceneSingletonBase::ResetAll();
        g_hud = {};
        g_player = {};
    }
    ~SceneSingletonTest() override {
        engine_.reset();  // teardown runs destruction steps; then start clean again
        kavo::SceneSingletonBase::ResetAll();
    }

    // A singleton component whose PrintTrace is set before its creation step, as a scene would.
    template <class T>
    T* AddTraced(const std::string& name, bool trace) {
        // On an inactive object the new component's creation step waits, which leaves time to set
        // PrintTrace.
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        T* t = go->AddComponent<T>();
        t->PrintTrace = trace;
        // The creation step runs here, and with it registration or the discovery that this is a
        // duplicate.
        go->SetActive(true);
        return t;
    }
    std::size_t ObjectsNamed(const std::string& name) {
        std::size_t n = 0;
        engine_->ForEachObject([&](GameObject* go) { n += go->GetName() == name; });
        return n;
    }

    // Declared before log, so it would normally be destroyed after it; the destructor resets it by
    // hand while log is still capturing.
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
    LogCapture log;
};

TEST_F(SceneSingletonTest, FirstReadCreatesOneNamedObjectAndLaterReadsReturnIt) {
    EXPECT_FALSE(MainHud::IsAwakened());
    MainHud* hud = MainHud::Instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->gameObject()->GetName(), "__MainHud (Singleton)");
    EXPECT_EQ(MainHud::Instance(), hud);
    EXPECT_EQ(ObjectsNamed("__MainHud (Singleton)"), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<MainHud>().size(), 1u);
    // The created object lives in the persistent scene, which a scene load does not clear.
    EXPECT_EQ(hud->gameObject()->scene(), &engine_->persistentScene());

    EXPECT_TRUE(MainHud::IsAwakened());
    // Awakening happens inside the first read, but the start needs a frame, so this flag changes
    // only after the step below.
    EXPECT_FALSE(MainHud::IsStarted());
    EXPECT_EQ(g_hud.awakened, 1);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(MainHud::IsStarted());
    EXPECT_EQ(g_hud.started, 1);
    EXPECT_FALSE(MainHud::IsDestroyed());
}

TEST_F(SceneSingletonTest, AnInstanceAlreadyInTheSceneIsTheOneReturned) {
    GameObject* canvas = GameObject::Create("Canvas");
    MainHud* placed = canvas->AddComponent<MainHud>();
    // The component registered when it was added; the read finds it and creates no object, as the
    // count of 0 shows.
    EXPECT_EQ(MainHud::Instance(), placed);
    EXPECT_EQ(ObjectsNamed("__MainHud (Singleton)"), 0u);
}

TEST_F(SceneSingletonTest, ADuplicateLosesItsComponentKeepsItsObjectAndRunsNoHook) {
    MainHud* first = AddTraced<MainHud>("First", false);
    MainHud* second = AddTraced<MainHud>("Second", true);
    ASSERT_EQ(MainHud::Instance(), first);
    // Taken before the step that removes the component: the raw pointer second must not be used
    // after it, while the Ref can still tell whether the object lives.
    engine::Ref<GameObject> secondObject(second->gameObject());
    engine_->Step(1.0 / 60);

    ASSERT_TRUE(secondObject.Alive());
    EXPECT_EQ(secondObject->GetComponent<MainHud>(), nullptr);
    EXPECT_NE(first->gameObject()->GetComponent<MainHud>(), nullptr);
    EXPECT_EQ(MainHud::Instance(), first);
    EXPECT_EQ(g_hud.awakened, 1);
    EXPECT_EQ(g_hud.started, 1);
    // Removing a duplicate must not count as the singleton's destruction, or Instance() would
    // return null while the first one is still alive.
    EXPECT_EQ(g_hud.destroyed, 0);
    EXPECT_FALSE(MainHud::IsDestroyed());
    // The duplicate traces, so its warning names its type and object.
    ASSERT_EQ(log.CountLevel(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("MainHud on Second is a duplicated instance of singleton MainHud"));
}

TEST_F(SceneSingletonTest, ADuplicateWithoutTraceIsRemovedSilently) {
    AddTraced<MainHud>("First", false);
    AddTraced<MainHud>("Second", false);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(engine::FindObjectsOfType<MainHud>().size(), 1u);
}

TEST_F(SceneSingletonTest, ADuplicateThatReachesItsFirstFrameFirstStillRunsNoHook) {
    MainHud* first = AddTraced<MainHud>("First", false);
    // With First held back, Second reaches its start while the started flag is still unset, so
    // that flag alone could not keep the duplicate from running the hook.
    first->SetEnabled(false);  // its first frame waits
    AddTraced<MainHud>("Second", false);
    engine_->Step(1.0 / 60);
    EXPECT_EQ(g_hud.started, 0);
    EXPECT_FALSE(MainHud::IsStarted());

    first->SetEnabled(true);
    engine_->Step(1.0 / 60);
    EXPECT_EQ(g_hud.started, 1);
}

TEST_F(SceneSingletonTest, TheRegisteredInstanceSurvivesASceneLoad) {
    engine_->RegisterScene("Splash", [] { GameObject::Create("Hud")->AddComponent<MainHud>(); });
    engine_->RegisterScene("Game", [] { GameObject::Create("HudCopy")->AddComponent<MainHud>(); });
    engine_->LoadScene("Splash");
    MainHud* hud = MainHud::Instance();
    ASSERT_NE(hud, nullptr);
    // Asks about this very component; comparing pointers alone would not prove that it survived.
    engine::Ref<MainHud> ref(hud);
    engine_->Step(1.0 / 60);

    engine_->LoadScene("Game");
    // Gives the copy from the new scene a frame to be removed before the instances are counted.
    engine_->Step(1.0 / 60);
    ASSERT_TRUE(ref.Alive());
    EXPECT_EQ(MainHud::Instance(), hud);
    EXPECT_EQ(hud->gameObject()->GetName(), "Hud");
    EXPECT_EQ(engine::FindObjectsOfType<MainHud>().size(), 1u);  // the game scene's copy was a duplicate
    EXPECT_EQ(g_hud.awakened, 1);
    EXPECT_EQ(g_hud.started, 1);
    EXPECT_FALSE(MainHud::IsDestroyed());
}

TEST_F(SceneSingletonTest, AfterDestructionInstanceIsNullAndCreatesNothing) {
    MainHud* hud = MainHud::Instance();
    engine_->Step(1.0 / 60);
    // Destruction is deferred, so the flag and the hook are checked only after the next step.
    engine::Destroy(hud->gameObject());
    engine_->Step(1.0 / 60);

    EXPECT_TRUE(MainHud::IsDestroyed());
    EXPECT_EQ(g_hud.destroyed, 1);
    EXPECT_EQ(MainHud::Instance(), nullptr);
    // Read twice, because a refused read must not clear the way for the next one to create.
    EXPECT_EQ(MainHud::Instance(), nullptr);
    EXPECT_EQ(ObjectsNamed("__MainHud (Singleton)"), 0u);
    EXPECT_TRUE(engine::FindObjectsOfType<MainHud>().empty());
    // The flags never go back.
    EXPECT_TRUE(MainHud::IsAwakened());
    EXPECT_TRUE(MainHud::IsStarted());
}

TEST_F(SceneSingletonTest, HooksRunOncePerRunEvenWhenALaterInstanceRegisters) {
    MainHud* hud = MainHud::Instance();
    engine_->Step(1.0 / 60);
    // Runs the destruction step within the call, so no engine step is needed before the next
    // instance is added.
    engine::DestroyImmediate(hud->gameObject());

    MainHud* later = GameObject::Create("Later")->AddComponent<MainHud>();
    EXPECT_EQ(MainHud::Instance(), later);  // registered again though destruction was seen
    engine_->Step(1.0 / 60);
    // The later instance went through its own creation and first frame, yet both counts stay at 1:
    // these hooks are bound to the type until ResetAll, not to the object.
    EXPECT_EQ(g_hud.awakened, 1);
    EXPECT_EQ(g_hud.started, 1);
    EXPECT_TRUE(MainHud::IsDestroyed());

    engine::DestroyImmediate(later->gameObject());
    EXPECT_EQ(g_hud.destroyed, 2);  // the destruction step belongs to each registered instance
}

TEST_F(SceneSingletonTest, OwnFirstFrameAndDestructionHandlingReplaceTheBaseSteps) {
    Player* player = Player::Instance();
    engine_->Step(1.0 / 60);
    EXPECT_EQ(player->ownStarts, 1);
    EXPECT_TRUE(Player::IsAwakened());
    EXPECT_EQ(g_player.awakened, 1);
    // The awakened hook ran because Player leaves that step to the base; only the replaced steps
    // go missing.
    EXPECT_FALSE(Player::IsStarted());
    EXPECT_EQ(g_player.started, 0);

    engine::DestroyImmediate(player->gameObject());
    EXPECT_FALSE(Player::IsDestroyed());
    EXPECT_EQ(g_player.destroyed, 0);
    // Without the destroyed flag, the next read creates a fresh instance.
    Player* next = Player::Instance();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->gameObject()->GetName(), "__Player (Singleton)");
    // The fresh instance is a second object of the same type, so its awakened hook is not run
    // again.
    EXPECT_EQ(g_player.awakened, 1);
    // State of one type never touches another's.
    EXPECT_FALSE(MainHud::IsAwakened());
}

TEST_F(SceneSingletonTest, LogLinesCarryTheFrameAndTheUpperCaseTypeOnlyWhenTraced) {
    // After 56 steps the frame count is 56, so the Awake line is stamped 56; the start waits for
    // the next step and is stamped 57.
    for (int i = 0; i < 56; ++i) engine_->Step(1.0 / 60);
    MainHud* hud = AddTraced<MainHud>("Hud", true);
    engine_->Step(1.0 / 60);
    ASSERT_EQ(g_hud.startFrame, 57u);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "<b>[56][MAINHUD] Awake: MainHud on Hud </b>");
    EXPECT_EQ(log.Lines()[1].text, "<b>[57][MAINHUD] Start: MainHud on Hud </b>");
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Info);

    log.Clear();
    hud->Say(5);
    hud->Warn();
    hud->Fail();
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "<b>[57][MAINHUD] value 5 </b>");
    EXPECT_EQ(log.Lines()[1].text, "<b>[57][MAINHUD] careful {x} </b>");
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[2].text, "<b>[57][MAINHUD] broken </b>");
    EXPECT_EQ(log.Lines()[2].level, LogLevel::Error);

    log.Clear();
    hud->PrintTrace = false;
    hud->Say(1);
    hud->Warn();
    hud->Fail();
    // Destroyed with tracing off as well, so the destruction step must also stay silent.
    engine::DestroyImmediate(hud->gameObject());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SceneSingletonTest, SimpleTypeNamesDropEveryQualifier) {
    // The three cases cover a type in an unnamed namespace, one in a named namespace and a
    // built-in type with no qualifier to drop.
    EXPECT_EQ(kavo::SceneSingletonBase::SimpleTypeName(typeid(MainHud)), "MainHud");
    EXPECT_EQ(kavo::SceneSingletonBase::SimpleTypeName(typeid(kavo::SceneSingletonState)), "SceneSingletonState");
    EXPECT_EQ(kavo::SceneSingletonBase::SimpleTypeName(typeid(int)), "int");
}

TEST_F(SceneSingletonTest, ResetAllForgetsEveryType) {
    // Both types are registered so the reset has two states to clear. The checks after it read
    // only flags, since another Instance() call would find or create an instance again.
    MainHud::Instance();
    Player::Instance();
    kavo::SceneSingletonBase::ResetAll();
    EXPECT_FALSE(MainHud::IsAwakened());
    EXPECT_FALSE(Player::IsAwakened());
    EXPECT_FALSE(MainHud::IsDestroyed());
}

}  // namespace
