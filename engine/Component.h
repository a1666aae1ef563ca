#pragma once
// Components live on a GameObject. Behaviour adds the enabled switch, the frame callbacks and
// routines. Lifecycle, in order: Awake (when the component is created on an active object, or
// when its object first becomes active; for instantiated templates, once the whole tree is
// built), OnEnable, Start (once, before the first Update), FixedUpdate / Update / LateUpdate
// every frame while active and enabled, OnDisable, OnDestroy; OnApplicationPause(bool),
// OnApplicationFocus(bool) and OnApplicationQuit go to every active behaviour.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Component;

namespace detail {
// Dense ids of the classes of components, handed out as each class is first added to an object.
inline constexpr std::uint32_t kNoComponentClass = ~std::uint32_t{0};
std::uint32_t NewComponentClassId();
template <class D>
std::uint32_t ComponentClassId() {
    static const std::uint32_t id = NewComponentClassId();
    return id;
}
}  // namespace detail

// dynamic_cast<T*>(c), remembering per class of component whether it is a T: lookups by type
// ask it of every component they pass, and most answers are no.
template <class T>
T* ComponentAs(Component* c);

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    // Kept here as well as on the object: behaviours ask for it every frame.
    Transform* transform() const { return transform_; }
    const std::string& GetName() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Lifecycle hooks for every component (plain components ignore the enabled switch).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // True for a behaviour whose own switch is on; plain components are always enabled.
    virtual bool IsEnabledSelf() const { return true; }
    bool IsActiveAndEnabled() const;
    // Teardown (OnDisable / OnDestroy) of this component is under way or done.
    bool IsBeingDestroyed() const { return destroying_; }

private:
    friend class GameObject;
    friend class Engine;
    template <class T>
    friend T* ComponentAs(Component* c);
    Behaviour* AsBehaviour();
    // The flags first: they fill the end of Object, in the line of the virtual table's pointer,
    // so that switching a component on or off (which reads both) touches one line of it.
    // Whether it is a Behaviour, told by AddComponent from its type (-1: not told, ask the type).
    std::int8_t behaviourKind_ = -1;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool destroying_ = false;
    bool awakeQueued_ = false;  // in the engine's list of components awaiting Awake after an instantiation
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // its object's, set by the object
    // The class it was created as (AddComponent tells it), indexing ComponentAs's answers.
    std::uint32_t classId_ = detail::kNoComponentClass;
};

template <class T>
T* ComponentAs(Component* c) {
    // The answers depend on the classes alone, the same for every engine; classes beyond the
    // table are asked every time. Relaxed atomics: two threads may both work an answer out.
    // An answer is 0 (not known yet), 1 (not a T) or, for a T, its place from the component's
    // address times four plus two: fixed for a class, as the class is the object's own.
    constexpr std::uint32_t kClasses = 1024;
    constexpr std::int32_t kUnknown = 0, kIsNot = 1;
    static std::atomic<std::int32_t> answers[kClasses];
    if (!c) return nullptr;
    const std::uint32_t id = c->classId_;
    if (id >= kClasses) return dynamic_cast<T*>(c);
    const std::int32_t known = answers[id].load(std::memory_order_relaxed);
    if (known == kIsNot) return nullptr;
    if (known != kUnknown) {
        // A T below Component is reached by a static_cast; an interface beside it by its place.
        if constexpr (requires { static_cast<T*>(c); }) return static_cast<T*>(c);
        else return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(c) + (known >> 2)));
    }
    T* t = dynamic_cast<T*>(c);
    const auto place = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : 0;
    answers[id].store(t ? static_cast<std::int32_t>(place * 4 + 2) : kIsNot, std::memory_order_relaxed);
    return t;
}

// The phases of a frame that run over behaviours, in the order a frame runs them; each indexes
// the engine's list of the behaviours that have something in it.
enum class FramePhase : std::uint8_t { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
inline constexpr FramePhase kBehaviourPhases[] = {FramePhase::FixedUpdate, FramePhase::Update, FramePhase::LateUpdate};
inline constexpr std::size_t kBehaviourPhaseCount = std::size(kBehaviourPhases);
constexpr std::size_t PhaseSlot(FramePhase phase) { return static_cast<std::size_t>(phase); }

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsEnabledSelf() const override { return enabled_; }

    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}

    // Runs `routine` up to its first suspension; it then belongs to this behaviour. Starting a
    // routine on an inactive object does nothing and returns an empty handle, as routines only
    // run on active objects.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();
    std::size_t RunningRoutineCount() const;

    // A behaviour with nothing to do until its transform moves can leave the Update phase: it
    // costs the frame loop nothing until the transform's world placement changes (it is back
    // from the next Update phase on) or ResumeUpdate is called. It then runs after the
    // behaviours that stayed. Disabling or deactivating it ends the pause.
    void PauseUpdateUntilMoved();
    // The same without the watch: out of the Update phase until ResumeUpdate.
    void PauseUpdate();
    void ResumeUpdate();
    bool UpdatePaused() const { return sleepKey_ >= 0; }

    // Which of FixedUpdate, Update and LateUpdate a class of behaviour overrides, told at compile
    // time from its type (an override that cannot be seen, such as a private one, counts as one).
    // The frame loop calls each phase only on behaviours that have something in it.
    // kTriggerHooks is not a phase: the class overrides OnTriggerEnter or OnTriggerExit, so its
    // object hears trigger contacts (the physics world looks for pairs only where somebody does).
    enum Phase : std::uint8_t {
        kFixedPhase = 1u << PhaseSlot(FramePhase::FixedUpdate),
        kUpdatePhase = 1u << PhaseSlot(FramePhase::Update),
        kLatePhase = 1u << PhaseSlot(FramePhase::LateUpdate),
        kAllPhases = kFixedPhase | kUpdatePhase | kLatePhase,
        kTriggerHooks = 8
    };
    template <class T>
    static constexpr std::uint8_t PhasesOf();

    // How the frame loop runs the phases of one class of behaviour: that class's FixedUpdate,
    // Update and LateUpdate called directly, so that the loop finds them in its own list and
    // reads nothing of a behaviour it does not run. `reads` are the places (from the behaviour's
    // address) its hooks begin with, asked for a few behaviours ahead: the class's FrameData()
    // where it has one, else its start and its behaviour fields.
    struct FrameHooks {
        void (*run[kBehaviourPhaseCount])(Behaviour*) = {};
        std::ptrdiff_t reads[2] = {};
    };
    template <class T>
    static const FrameHooks* FrameHooksOf(const T& sample);

private:
    friend class Engine;
    friend class GameObject;
    static const FrameHooks kVirtualHooks;  // through the virtual functions, for a class not told
    const FrameHooks* frameHooks_ = &kVirtualHooks;
    bool enabled_ = true;
    bool started_ = false;
    std::uint8_t phases_ = kAllPhases;
    std::uint16_t startsQueued_ = 0;  // entries in the engine's lists of behaviours awaiting Start
    int updateIndex_ = -1;                                 // slot in the engine's update list while registered
    int phaseIndex_[kBehaviourPhaseCount] = {-1, -1, -1};  // slots in the engine's per-phase lists
    int sleepKey_ = -1;                                    // while the Update phase is paused: the engine's key for it
    std::vector<RoutineHandle> routines_;
    // Set on a behaviour that hears triggers: counts it in its object's HearsTriggers while it lives.
    struct HearingMark {
        GameObject* object = nullptr;
        HearingMark() = default;
        HearingMark(const HearingMark&) = delete;
        HearingMark& operator=(const HearingMark&) = delete;
        ~HearingMark();
    };
    HearingMark hearing_;
};

template <class T>
constexpr std::uint8_t Behaviour::PhasesOf() {
    std::uint8_t phases = 0;
    if constexpr (requires { &T::FixedUpdate; }) {
        if (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) phases |= kFixedPhase;
    } else {
        phases |= kFixedPhase;
    }
    if constexpr (requires { &T::Update; }) {
        if (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) phases |= kUpdatePhase;
    } else {
        phases |= kUpdatePhase;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        if (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) phases |= kLatePhase;
    } else {
        phases |= kLatePhase;
    }
    using Hook = void (Behaviour::*)(Collider*);
    if constexpr (requires {
                      &T::OnTriggerEnter;
                      &T::OnTriggerExit;
                  }) {
        if (!std::is_same_v<decltype(&T::OnTriggerEnter), Hook> || !std::is_same_v<decltype(&T::OnTriggerExit), Hook>)
            phases |= kTriggerHooks;
    } else {
        phases |= kTriggerHooks;
    }
    return phases;
}

namespace detail {
// One phase of a T, called as T's own (the final one: a behaviour is created as a T), or through
// the virtual function where T's is out of reach.
template <class T, FramePhase P>
void RunFrameHook(Behaviour* b) {
    T* t = static_cast<T*>(b);
    if constexpr (P == FramePhase::FixedUpdate) {
        if constexpr (requires(T* p) { p->T::FixedUpdate(); }) t->T::FixedUpdate();
        else b->FixedUpdate();
    } else if constexpr (P == FramePhase::Update) {
        if constexpr (requires(T* p) { p->T::Update(); }) t->T::Update();
        else b->Update();
    } else {
        if constexpr (requires(T* p) { p->T::LateUpdate(); }) t->T::LateUpdate();
        else b->LateUpdate();
    }
}
}  // namespace detail

template <class T>
const Behaviour::FrameHooks* Behaviour::FrameHooksOf(const T& sample) {
    // The offsets are those of the class, the same for every T: the first one made tells them.
    static const FrameHooks hooks = [&sample] {
        FrameHooks h;
        constexpr std::uint8_t phases = PhasesOf<T>();
        if constexpr ((phases & kFixedPhase) != 0) h.run[PhaseSlot(FramePhase::FixedUpdate)] = &detail::RunFrameHook<T, FramePhase::FixedUpdate>;
        if constexpr ((phases & kUpdatePhase) != 0) h.run[PhaseSlot(FramePhase::Update)] = &detail::RunFrameHook<T, FramePhase::Update>;
        if constexpr ((phases & kLatePhase) != 0) h.run[PhaseSlot(FramePhase::LateUpdate)] = &detail::RunFrameHook<T, FramePhase::LateUpdate>;
        const Behaviour& b = sample;
        const char* base = reinterpret_cast<const char*>(&b);
        if constexpr (requires { sample.FrameData(); }) {
            h.reads[0] = h.reads[1] = static_cast<const char*>(sample.FrameData()) - base;
        } else {
            h.reads[1] = reinterpret_cast<const char*>(&b.started_) - base;
        }
        return h;
    }();
    return &hooks;
}

inline Behaviour* Component::AsBehaviour() {
    if (behaviourKind_ < 0) return dynamic_cast<Behaviour*>(this);
    return behaviourKind_ ? static_cast<Behaviour*>(this) : nullptr;
}

}  // namespace engine

#include "engine/GameObject.h"  // the component templates above are defined there
