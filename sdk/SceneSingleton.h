#pragma once
// Base of the scene components of which one instance exists per concrete type T (the HUD, the
// player input, the action manager, the tutorial screens):
//
//   class MainHud : public kavo::SceneSingleton<MainHud> {
//   protected:
//       void SingletonStarted() override;  // once per run, on the registered instance's first frame
//   };
//   MainHud* hud = MainHud::Instance();    // null once the registered instance is destroyed
//
// The first instance to awaken registers and survives scene loads; a later one on another object
// is a duplicate: NotifyInstanceRepeated runs (by default it destroys the duplicate's T component,
// leaving its object) and none of its hooks run. The awakened and started hooks run once per type
// for the whole run, even when a later instance registers after the first was destroyed.
//
// The creation step always runs (Awake is final here). A type that overrides Start or OnDestroy
// replaces the base's first-frame or destruction step: its SingletonStarted / SingletonDestroyed
// then never run and IsStarted / IsDestroyed stay false.
//
// The log helpers write "<b>[frame][TYPE] text </b>" only when the instance's PrintTrace is set.
// Class-level state is never reset while the game runs; test fixtures call ResetAll.
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace kavo {

// The class-level state of one singleton type.
struct SceneSingletonState {
    engine::Ref<engine::Component> instance;  // the registered instance
    bool awakened = false;
    bool started = false;
    bool destroyed = false;
    std::string typeName;  // simple class name, as in "__MainHud (Singleton)"
};

class SceneSingletonBase : public engine::Behaviour {
public:
    // When false, every line of this instance's log is dropped, warnings and errors included.
    bool PrintTrace = false;

    // Every type's state back to the start (test fixtures).
    static void ResetAll();

    // "MainHud" for MainHud, whatever namespace it is declared in.
    static std::string SimpleTypeName(const std::type_info& type);

protected:
    template <class... A>
    void PrintLog(std::string_view str, const A&... args) const {
        if (PrintTrace) Print(engine::LogLevel::Info, engine::Log::Format(str, args...));
    }
    template <class... A>
    void PrintWarn(std::string_view str, const A&... args) const {
        if (PrintTrace) Print(engine::LogLevel::Warning, engine::Log::Format(str, args...));
    }
    template <class... A>
    void PrintError(std::string_view str, const A&... args) const {
        if (PrintTrace) Print(engine::LogLevel::Error, engine::Log::Format(str, args...));
    }

    virtual void SingletonAwakened() {}
    virtual void SingletonStarted() {}
    virtual void SingletonDestroyed() {}
    // Called on a duplicate instance.
    virtual void NotifyInstanceRepeated() = 0;

    // The three steps, shared by every T. `first` is the first T component on this object.
    void AwakeStep(SceneSingletonState& state, engine::Component* first);
    void StartStep(SceneSingletonState& state);
    void DestroyStep(SceneSingletonState& state);

    static void Track(SceneSingletonState& state);  // for ResetAll
    // "__" + name + " (Singleton)".
    static std::string NewObjectName(const SceneSingletonState& state);

private:
    void Print(engine::LogLevel level, const std::string& text) const;
    const SceneSingletonState* state_ = nullptr;  // set on the creation step
};

template <class T>
class SceneSingleton : public SceneSingletonBase {
public:
    // The one instance, found among the active objects of the loaded scenes or created on a new
    // object on first use; null once the registered instance was destroyed and none has
    // registered since.
    static T* Instance() {
        SceneSingletonState& state = State();
        if (T* live = Registered(state)) return live;
        if (state.destroyed) return nullptr;
        T* found = FindExistingInstance();
        if (!found) found = CreateNewInstance();
        state.instance = found;
        return found;
    }

    static bool IsAwakened() { return State().awakened; }
    static bool IsStarted() { return State().started; }
    static bool IsDestroyed() { return State().destroyed; }

    // This type's state back to the start (test fixtures).
    static void Reset() { State() = Fresh(); }

    void Awake() final { AwakeStep(State(), gameObject()->template GetComponent<T>()); }
    void Start() override { StartStep(State()); }
    void OnDestroy() override { DestroyStep(State()); }

protected:
    void NotifyInstanceRepeated() override { engine::Destroy(gameObject()->template GetComponent<T>()); }

private:
    static SceneSingletonState Fresh() {
        SceneSingletonState state;
        state.typeName = SimpleTypeName(typeid(T));
        return state;
    }
    static SceneSingletonState& State() {
        static SceneSingletonState state = Fresh();
        static const bool tracked = (Track(state), true);
        (void)tracked;
        return state;
    }
    static T* Registered(const SceneSingletonState& state) { return engine::ComponentAs<T>(state.instance.Get()); }
    static T* FindExistingInstance() {
        for (T* candidate : engine::FindObjectsOfType<T>(false))
            if (!candidate->IsBeingDestroyed()) return candidate;
        return nullptr;
    }
    static T* CreateNewInstance() {
        engine::GameObject* go = engine::GameObject::Create(NewObjectName(State()));
        return go->AddComponent<T>();  // its creation step registers it
    }
};

}  // namespace kavo
