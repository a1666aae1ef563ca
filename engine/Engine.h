#pragma once
// The engine: owns the scenes, the frame loop, the routine scheduler, the tweens and the
// platform systems (physics, input, cameras, ...). Step(dt) advances exactly one frame,
// deterministically, in this order:
//   1. clock (scaled delta = dt x time scale), systems' BeginFrame (input)
//   2. Start of behaviours enabled since the last frame
//   3. fixed steps of 0.02 s, as many as are due: FixedUpdate, systems' FixedStep (physics and
//      trigger checks), routines waiting for the fixed update
//   4. Start of behaviours created during the fixed steps, then Update
//   5. routines (next frame, timed waits, WaitUntil), tweens, LateUpdate, systems' LateStep
//      (camera rigs), systems' Render
//   6. routines waiting for the end of the frame, deferred destruction, pending scene loads
// Real-time play calls the same Step with the measured delta; tests and the headless game
// step with a fixed delta.
//
// One engine is current at a time (the last one constructed); the static helpers below
// (Time, Destroy, Instantiate, ...) act on it, as game code expects of its engine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"

namespace engine {

class TweenManager;

struct TimeState {
    double time = 0;       // scaled seconds since start, at the start of this frame
    double deltaTime = 0;  // scaled delta of this frame (fixedDeltaTime inside fixed steps)
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;
    double fixedAccumulator = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t timedFrameCount = 0;  // frames whose scaled delta was above zero, this one included
    int targetFrameRate = -1;
    bool inFixedStep = false;
    double droppedTime = 0;  // fixed time dropped by frames that were due too many fixed steps
};

// A platform system driven by the frame loop (physics, input, camera rigs, renderer hooks).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(double /*fixedDelta*/) {}
    virtual void LateStep() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // An object is being destroyed: drop every reference to its components.
    virtual void OnObjectDestroyed(GameObject& /*go*/) {}
};

// Background scene load. Loading takes one frame; the scene then waits at progress 0.9 until
// allowSceneActivation is true, and is activated at the end of that frame.
class AsyncOperation {
public:
    bool allowSceneActivation = true;
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    Event<> completed;

private:
    friend class Engine;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    std::uint64_t startFrame_ = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Inline: game code asks for it many times a frame (Time, Destroy, systems).
    static Engine& Current() {
        if (!current_) [[unlikely]]
            NoEngine();
        return *current_;
    }
    static Engine* CurrentOrNull() { return current_; }

    void Step(double dt);
    bool InStep() const { return inStep_; }

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    RoutineScheduler& routines() { return routines_; }
    TweenManager& tweens() { return *tweens_; }

    // Objects.
    GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    GameObject* Instantiate(const PrefabPtr& prefab, Transform* parent = nullptr);
    void Destroy(Object* object, double delaySeconds = 0);
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(GameObject* go);
    void ForEachObject(const std::function<void(GameObject*)>& visit, bool includeInactive = true);
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    template <class T>
    T* FindObjectOfType(bool includeInactive = false);
    GameObject* Find(std::string_view name);  // first active object of that name

    // Scenes.
    void RegisterScene(std::string name, std::function<void()> builder);
    bool HasScene(std::string_view name) const;
    // Loads at once outside a frame, or at the end of the current frame when called inside one.
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistent_; }

    // Application events, as a phone would raise them.
    void SetApplicationPaused(bool paused);
    void SetApplicationFocus(bool focused);
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    bool isPaused() const { return paused_; }

    // Platform systems.
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back(std::move(system));
        systemLookups_.clear();
        return ref;
    }
    template <class T, class... A>
    T& EmplaceSystem(A&&... args) {
        return AddSystem(std::make_unique<T>(std::forward<A>(args)...));
    }
    // The first system that is a T. Systems are asked for every frame (physics queries, input):
    // answers are kept per type until the next system is added.
    template <class T>
    T* GetSystem() const {
        static constexpr char kTypeTag = 0;
        for (const SystemLookup& l : systemLookups_)
            if (l.type == &kTypeTag) return static_cast<T*>(l.system);
        T* found = nullptr;
        for (const auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        systemLookups_.push_back({&kTypeTag, found});
        return found;
    }

    // The platform systems in the order the frame calls them.
    const std::vector<std::unique_ptr<EngineSystem>>& Systems() const { return systems_; }

    // Diagnostics.
    std::size_t UpdateListSize() const { return updateCount_; }

    // Internal hooks used by GameObject and Behaviour.
    void OnComponentAttached(Component* c);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void QueueStart(Behaviour* b);
    void PauseUpdate(Behaviour* b, bool untilMoved);
    void ResumeUpdate(Behaviour* b);

private:
    struct PendingDestroy {
        Ref<Object> object;
        double dueTime;
    };

    void BuildSystems();
    // The parts of a frame, in Step's order.
    double AdvanceClock(double dt);  // the scaled delta
    void RunFixedSteps(double scaled);
    void DropFixedTime();
    template <FramePhase Phase>
    void RunBehaviours();
    void RunPendingStarts();
    void ForEachActiveBehaviour(const std::function<void(Behaviour*)>& f);
    void Teardown(GameObject* go);
    void TeardownComponent(Component* c);
    // Clears the object's lifeline and tells the tweens, which then need not read theirs.
    void Sever(Object& o);
    void DestroyComponentNow(Component* c);
    void DestroyGameObjectNow(GameObject* go);
    void ProcessDestroys();
    void ProcessSceneLoads();
    void DoLoadScene(const std::string& name);
    void CompactUpdateList();
    void FlushPendingAwake();

    TimeState time_;
    RoutineScheduler routines_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistent_;
    std::map<std::string, std::function<void()>, std::less<>> sceneBuilders_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    struct SystemLookup {
        const void* type;  // a tag unique to the type asked for
        void* system;      // the T* found, or null
    };
    mutable std::vector<SystemLookup> systemLookups_;

    std::vector<Behaviour*> updateList_;
    // One behaviour of a phase list, with what running it takes: the loop reads only the list.
    struct PhaseEntry {
        Behaviour* behaviour = nullptr;
        const Behaviour::FrameHooks* hooks = nullptr;  // null until it has started, and in a hole
    };
    // The behaviours of updateList_ that have something to do in each phase (fixed, update,
    // late), in the same order; a removed one leaves a hole until the end of the frame.
    std::vector<PhaseEntry> phaseLists_[kBehaviourPhaseCount];
    // Gives the entries of a behaviour that has just started its hooks.
    void MarkStarted(Behaviour* b);
    std::size_t updateCount_ = 0;
    std::size_t updateHoles_ = 0;                           // removed behaviours left as holes in updateList_
    std::size_t phaseHoles_[kBehaviourPhaseCount] = {};  // and in each phase list
    // Behaviours awaiting Start and components awaiting Awake, by plain pointer: a behaviour or
    // component torn down while listed is struck out of the lists (ForgetPending), so the lists
    // cost no lifeline per entry.
    std::vector<Behaviour*> pendingStart_, pendingStartWork_;
    // Behaviours whose Update is paused until their transform moves, by key; the transforms
    // append the keys of moved ones to movedSleepers_.
    void WakeMovedSleepers();
    bool EndPause(Behaviour* b);  // true when it was paused
    std::vector<Behaviour*> sleepers_;
    std::vector<std::uint32_t> freeSleepKeys_;
    std::vector<std::uint32_t> movedSleepers_, movedSleepersWork_;
    std::vector<Component*> pendingAwake_, pendingAwakeSpare_;
    std::vector<std::vector<Component*>*> awakeWork_;  // the lists being flushed, innermost last
    void ForgetPending(Component* c);
    int instantiating_ = 0;
    std::vector<PendingDestroy> pendingDestroy_, pendingDestroyWork_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;
    std::string pendingSceneLoad_;
    bool inStep_ = false;
    bool droppedTimeLogged_ = false;
    bool quitRequested_ = false;
    bool paused_ = false;
    Engine* previous_ = nullptr;
    static inline Engine* current_ = nullptr;
    [[noreturn]] static void NoEngine();
};

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    ForEachObject(
        [&](GameObject* go) {
            if (go->IsDestroying()) return;
            for (T* t : go->GetComponents<T>()) out.push_back(t);
        },
        includeInactive);
    return out;
}
template <class T>
T* Engine::FindObjectOfType(bool includeInactive) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

// Frame time of the current engine.
struct Time {
    static double time() { return Engine::Current().time().time; }
    static double deltaTime() { return Engine::Current().time().deltaTime; }
    static double unscaledTime() { return Engine::Current().time().unscaledTime; }
    static double unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
    static double fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
    static double timeScale() { return Engine::Current().time().timeScale; }
    static void SetTimeScale(double s) { Engine::Current().time().timeScale = s < 0 ? 0 : s; }
    static std::uint64_t frameCount() { return Engine::Current().time().frameCount; }
    static std::uint64_t timedFrameCount() { return Engine::Current().time().timedFrameCount; }
};

struct Application {
    static int targetFrameRate() { return Engine::Current().time().targetFrameRate; }
    static void SetTargetFrameRate(int fps) { Engine::Current().time().targetFrameRate = fps; }
    static void Quit() { Engine::Current().Quit(); }
};

inline GameObject* Instantiate(const PrefabPtr& prefab, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(prefab, parent);
}
// Instantiates and returns the root's component of type T (null if the root has none).
template <class T>
T* Instantiate(const PrefabPtr& prefab, Transform* parent = nullptr) {
    GameObject* go = Engine::Current().Instantiate(prefab, parent);
    return go ? go->GetComponent<T>() : nullptr;
}
inline void Destroy(Object* object, double delaySeconds = 0) { Engine::Current().Destroy(object, delaySeconds); }
inline void DestroyImmediate(Object* object) { Engine::Current().DestroyImmediate(object); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::Current().DontDestroyOnLoad(go); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
