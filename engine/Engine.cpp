#include "engine/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {
// A frame never runs more fixed steps than this (a long stall is not caught up all at once).
constexpr int kMaxFixedStepsPerFrame = 16;
// How far ahead the loops over many objects ask for the memory of the ones to come.
constexpr std::size_t kPrefetchAhead = 4;
}  // namespace

Engine::Engine()
    : tweens_(std::make_unique<TweenManager>()),
      activeScene_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      previous_(current_) {
    current_ = this;
    routines_.SetClock(0, 0, 0);
    BuildSystems();
}

void Engine::BuildSystems() {
    // The platform systems, built here in this order rather than on first use, so that the frame
    // calls their hooks in an order that does not depend on who asked first: input (BeginFrame),
    // physics (FixedStep), the interface (hears the input's pointers), the camera rigs (LateStep).
    // Systems added later (a renderer) run after these.
    EmplaceSystem<InputSystem>();
    EmplaceSystem<PhysicsWorld>();
    UISystem::Of(*this);
    EmplaceSystem<CameraRig>();
}

Engine::~Engine() {
    Engine* const outer = current_;
    current_ = this;  // teardown callbacks reach this engine
    tweens_->KillAll(false);
    auto destroyRoots = [this](Scene& scene) {
        while (!scene.roots_.empty()) DestroyGameObjectNow(scene.roots_.back().get());
    };
    destroyRoots(*activeScene_);
    destroyRoots(*persistent_);
    systemLookups_.clear();
    systems_.clear();
    current_ = outer == this ? previous_ : outer;
}

void Engine::NoEngine() { throw std::logic_error("no engine is running"); }

// ---------------------------------------------------------------------------------------------
// Frame loop

void Engine::Step(double dt) {
    if (dt < 0) dt = 0;
    inStep_ = true;
    const double scaled = AdvanceClock(dt);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginFrame();  // input
    RunPendingStarts();

    RunFixedSteps(scaled);

    RunPendingStarts();  // behaviours created during the fixed steps start before their Update
    WakeMovedSleepers();
    RunBehaviours<FramePhase::Update>();
    routines_.RunFramePhase();
    tweens_->Update(scaled, dt);
    RunBehaviours<FramePhase::LateUpdate>();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->LateStep();  // camera rigs
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();

    routines_.RunEndOfFramePhase();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame();
    ProcessDestroys();
    ProcessSceneLoads();
    CompactUpdateList();
    inStep_ = false;
}

double Engine::AdvanceClock(double dt) {
    TimeState& t = time_;
    ++t.frameCount;
    const double scaled = dt * t.timeScale;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    t.deltaTime = scaled;
    t.time += scaled;
    if (scaled > 0) ++t.timedFrameCount;
    routines_.SetClock(t.time, t.unscaledTime, t.frameCount);
    return scaled;
}

void Engine::RunFixedSteps(double scaled) {
    TimeState& t = time_;
    t.fixedAccumulator += scaled;
    int steps = 0;
    while (t.fixedAccumulator >= t.fixedDeltaTime - 1e-9 && t.fixedDeltaTime > 0) {
        if (++steps > kMaxFixedStepsPerFrame) {
            DropFixedTime();
            break;
        }
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        t.deltaTime = t.fixedDeltaTime;
        RunBehaviours<FramePhase::FixedUpdate>();
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(t.fixedDeltaTime);  // physics
        routines_.RunFixedPhase();
        t.inFixedStep = false;
        t.deltaTime = scaled;
    }
}

void Engine::DropFixedTime() {
    TimeState& t = time_;
    const double dropped = t.fixedAccumulator;
    t.droppedTime += dropped;
    t.fixedAccumulator = 0;
    // Once per engine: a stalled device would otherwise say it every frame of the stall.
    if (!droppedTimeLogged_) {
        droppedTimeLogged_ = true;
        Log::Warning("Engine: a frame was due more than {0} fixed steps; {1} s of fixed time were dropped (said once)",
                     kMaxFixedStepsPerFrame, FormatOptionalDecimals(dropped, 3));
    }
}

template <FramePhase Phase>
void Engine::RunBehaviours() {
    constexpr std::size_t slot = PhaseSlot(Phase);
    // By index: a behaviour enabled during the phase is appended and runs from the next frame.
    const std::vector<PhaseEntry>& list = phaseLists_[slot];
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The behaviours lie all over the heap and most have gone cold since the last frame: ask
        // for what the ones a few places on begin with while this one runs. (A prefetch of one
        // destroyed in the meantime is harmless: it reads nothing.)
        if (i + kPrefetchAhead < n)
            if (const PhaseEntry& next = list[i + kPrefetchAhead]; next.hooks) {
                const char* at = reinterpret_cast<const char*>(next.behaviour);
                __builtin_prefetch(at + next.hooks->reads[0]);
                __builtin_prefetch(at + next.hooks->reads[1]);
            }
        const PhaseEntry entry = list[i];
        if (entry.hooks) entry.hooks->run[slot](entry.behaviour);
    }
}

void Engine::MarkStarted(Behaviour* b) {
    b->started_ = true;
    for (std::size_t phase = 0; phase < kBehaviourPhaseCount; ++phase)
        if (const int slot = b->phaseIndex_[phase]; slot >= 0) phaseLists_[phase][static_cast<std::size_t>(slot)].hooks = b->frameHooks_;
}

void Engine::RunPendingStarts() {
    while (!pendingStart_.empty()) {
        pendingStartWork_.swap(pendingStart_);
        // By index: a Start may destroy a behaviour further down, which strikes it out.
        for (std::size_t i = 0; i < pendingStartWork_.size(); ++i) {
            Behaviour* b = pendingStartWork_[i];
            if (!b) continue;
            pendingStartWork_[i] = nullptr;
            --b->startsQueued_;
            if (b->started_ || !b->IsActiveAndEnabled()) continue;
            MarkStarted(b);
            b->Start();
        }
        pendingStartWork_.clear();
    }
}

void Engine::PauseUpdate(Behaviour* b, bool untilMoved) {
    int& slot = b->phaseIndex_[PhaseSlot(FramePhase::Update)];
    if (b->sleepKey_ >= 0 || slot < 0) return;  // already paused, or not in the Update phase
    phaseLists_[PhaseSlot(FramePhase::Update)][static_cast<std::size_t>(slot)] = {};
    slot = -1;
    ++phaseHoles_[PhaseSlot(FramePhase::Update)];
    std::uint32_t key;
    if (freeSleepKeys_.empty()) {
        key = static_cast<std::uint32_t>(sleepers_.size());
        sleepers_.push_back(b);
    } else {
        key = freeSleepKeys_.back();
        freeSleepKeys_.pop_back();
        sleepers_[key] = b;
    }
    b->sleepKey_ = static_cast<int>(key);
    if (Transform* t = b->transform(); t && untilMoved) t->SetWakeOnMove(&movedSleepers_, key);
}

bool Engine::EndPause(Behaviour* b) {
    if (b->sleepKey_ < 0) return false;
    const auto key = static_cast<std::uint32_t>(b->sleepKey_);
    b->sleepKey_ = -1;
    sleepers_[key] = nullptr;
    freeSleepKeys_.push_back(key);
    if (Transform* t = b->transform()) t->SetWakeOnMove(nullptr, 0);
    return true;
}

void Engine::ResumeUpdate(Behaviour* b) {
    if (!EndPause(b) || b->updateIndex_ < 0 || !(b->phases_ & Behaviour::kUpdatePhase)) return;
    std::vector<PhaseEntry>& update = phaseLists_[PhaseSlot(FramePhase::Update)];
    b->phaseIndex_[PhaseSlot(FramePhase::Update)] = static_cast<int>(update.size());
    update.push_back({b, b->started_ ? b->frameHooks_ : nullptr});
}

void Engine::WakeMovedSleepers() {
    if (movedSleepers_.empty()) return;
    movedSleepersWork_.swap(movedSleepers_);
    for (const std::uint32_t key : movedSleepersWork_)
        if (Behaviour* b = sleepers_[key]; b && b->sleepKey_ == static_cast<int>(key)) ResumeUpdate(b);
    movedSleepersWork_.clear();
}

void Engine::CompactUpdateList() {
    // Holes cost the loops a null test each; closing a list up costs a write to every behaviour
    // it moves (its new place), so each list waits until its holes are a fair share of it: a
    // phase list, read every frame, at a third; the list of all, read only for application
    // events, at half.
    // Slides every behaviour after the first hole down, telling it its new place. Those before
    // the first hole (the long-lived ones, listed first) keep theirs and are not touched.
    auto compact = [](auto& list, auto&& behaviourOf, auto&& setIndex) {
        const std::size_t n = list.size();
        std::size_t w = 0;
        while (w < n && behaviourOf(list[w])) ++w;
        for (std::size_t r = w; r < n; ++r) {
            if (r + kPrefetchAhead < n) __builtin_prefetch(behaviourOf(list[r + kPrefetchAhead]));
            if (Behaviour* b = behaviourOf(list[r])) {
                setIndex(b, static_cast<int>(w));
                list[w++] = list[r];
            }
        }
        list.resize(w);
    };
    for (std::size_t phase = 0; phase < kBehaviourPhaseCount; ++phase) {
        std::size_t& holes = phaseHoles_[phase];
        if (holes < 32 || holes * 3 < phaseLists_[phase].size()) continue;
        compact(
            phaseLists_[phase], [](const PhaseEntry& e) { return e.behaviour; },
            [phase](Behaviour* b, int index) { b->phaseIndex_[phase] = index; });
        holes = 0;
    }
    if (updateHoles_ < 64 || updateHoles_ * 2 < updateList_.size()) return;
    compact(updateList_, [](Behaviour* b) { return b; }, [](Behaviour* b, int index) { b->updateIndex_ = index; });
    updateHoles_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Component lifecycle

void Engine::OnComponentAttached(Component* c) {
    if (instantiating_ > 0) {
        pendingAwake_.push_back(c);
        c->awakeQueued_ = true;
        return;
    }
    if (c->gameObject()->activeInHierarchy()) ActivateComponent(c);
}

void Engine::ActivateComponent(Component* c) {
    GameObject* go = c->gameObject();
    if (instantiating_ > 0 || c->destroying_ || !go->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (c->destroying_ || !go->activeInHierarchy()) return;
    }
    if (c->enabledCalled_ || !c->IsEnabledSelf()) return;
    c->enabledCalled_ = true;
    if (auto* b = c->AsBehaviour()) {
        b->updateIndex_ = static_cast<int>(updateList_.size());
        updateList_.push_back(b);
        for (std::size_t phase = 0; phase < kBehaviourPhaseCount; ++phase) {
            if (!(b->phases_ & (1u << phase))) continue;
            b->phaseIndex_[phase] = static_cast<int>(phaseLists_[phase].size());
            phaseLists_[phase].push_back({b, b->started_ ? b->frameHooks_ : nullptr});
        }
        ++updateCount_;
        if (!b->started_) QueueStart(b);
    }
    c->OnEnable();
}

void Engine::DeactivateComponent(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        if (auto* b = c->AsBehaviour(); b && b->updateIndex_ >= 0) {
            EndPause(b);  // enabled again, it is in the Update phase as any other
            updateList_[static_cast<std::size_t>(b->updateIndex_)] = nullptr;
            b->updateIndex_ = -1;
            for (std::size_t phase = 0; phase < kBehaviourPhaseCount; ++phase) {
                int& slot = b->phaseIndex_[phase];
                if (slot >= 0) {
                    phaseLists_[phase][static_cast<std::size_t>(slot)] = {};
                    ++phaseHoles_[phase];
                }
                slot = -1;
            }
            --updateCount_;
            ++updateHoles_;
        }
        c->OnDisable();
    }
    // Routines run only on active objects: deactivating the object stops them (disabling the
    // behaviour alone does not).
    if (!c->gameObject()->activeInHierarchy() || c->destroying_)
        if (auto* b = c->AsBehaviour(); b && !b->routines_.empty()) b->StopAllCoroutines();
}

void Engine::QueueStart(Behaviour* b) {
    pendingStart_.push_back(b);
    ++b->startsQueued_;
}

void Engine::FlushPendingAwake() {
    // A callback may instantiate again and flush again inside this loop: that one finds the
    // spare list taken (empty) and works on a list of its own.
    std::vector<Component*> work = std::move(pendingAwakeSpare_);
    work.clear();
    work.swap(pendingAwake_);
    awakeWork_.push_back(&work);
    struct Flushing {
        std::vector<std::vector<Component*>*>& lists;
        ~Flushing() { lists.pop_back(); }
    } flushing{awakeWork_};
    // By index: an Awake or OnEnable may destroy a component further down, which strikes it out.
    for (std::size_t i = 0; i < work.size(); ++i) {
        Component* c = work[i];
        if (!c) continue;
        work[i] = nullptr;
        c->awakeQueued_ = false;
        if (c->gameObject()->activeInHierarchy()) ActivateComponent(c);
    }
    work.clear();
    if (work.capacity() > pendingAwakeSpare_.capacity()) pendingAwakeSpare_ = std::move(work);
}

void Engine::ForgetPending(Component* c) {
    // Rare: only what is destroyed between being added and its Awake, or between its OnEnable
    // and its Start.
    auto strike = [](auto& list, const void* gone) {
        for (auto& entry : list)
            if (entry == gone) entry = nullptr;
    };
    if (c->awakeQueued_) {
        c->awakeQueued_ = false;
        strike(pendingAwake_, c);
        for (std::vector<Component*>* list : awakeWork_) strike(*list, c);
    }
    if (Behaviour* b = c->AsBehaviour(); b && b->startsQueued_ > 0) {
        b->startsQueued_ = 0;
        strike(pendingStart_, b);
        strike(pendingStartWork_, b);
    }
}

// ---------------------------------------------------------------------------------------------
// Instantiation and destruction

GameObject* Engine::Instantiate(const PrefabPtr& prefab, Transform* parent) {
    if (!prefab) throw std::invalid_argument("Instantiate: the template is missing");
    return Instantiate(*prefab, parent);
}

GameObject* Engine::Instantiate(const Prefab& prefab, Transform* parent) {
    ++instantiating_;
    GameObject* go = nullptr;
    Ref<GameObject> ref;
    try {
        go = GameObject::Create(prefab.name, parent);
        ref = go;
        if (prefab.build) prefab.build(*go);
    } catch (...) {
        --instantiating_;
        if (ref) DestroyGameObjectNow(ref.Get());
        if (instantiating_ == 0) FlushPendingAwake();
        throw;
    }
    --instantiating_;
    if (instantiating_ == 0) FlushPendingAwake();
    return ref.Get();
}

void Engine::Destroy(Object* object, double delaySeconds) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) go->destroyQueued_ = true;
    pendingDestroy_.push_back({Ref<Object>(object), time_.time + std::max(0.0, delaySeconds)});
}

void Engine::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) DestroyGameObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object)) DestroyComponentNow(c);
}

void Engine::TeardownComponent(Component* c) {
    if (c->destroying_) return;
    if (c->enabledCalled_) {
        c->destroying_ = true;
        DeactivateComponent(c);
    }
    c->destroying_ = true;
    if (auto* b = c->AsBehaviour(); b && !b->routines_.empty()) b->StopAllCoroutines();
    if (c->awoken_) c->OnDestroy();
}

void Engine::Teardown(GameObject* go) {
    go->destroying_ = true;
    // Disable first (OnDisable of this object's components), then the children, then OnDestroy.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->enabledCalled_) DeactivateComponent(c);
        if (auto* b = c->AsBehaviour(); b && !b->routines_.empty()) b->StopAllCoroutines();
    }
    for (std::size_t i = 0; i < go->children_.size(); ++i) Teardown(go->children_[i].get());
    for (std::size_t i = 0; i < go->components_.size(); ++i) TeardownComponent(go->components_[i].get());
    for (auto& s : systems_) s->OnObjectDestroyed(*go);
    for (auto& c : go->components_) {
        ForgetPending(c.get());
        Sever(*c);
    }
    Sever(*go);
}

void Engine::Sever(Object& o) {
    // Only a lifeline somebody asked for counts a death (and only such can be held by a tween).
    const Lifeline line = o.lifeline_;
    const bool held = line.alive();
    o.Sever();
    if (held) tweens_->Severed(line);
}

void Engine::DestroyGameObjectNow(GameObject* go) {
    if (go->destroying_) return;
    go->PrefetchTree();
    Teardown(go);
    std::unique_ptr<GameObject> owned = go->DetachFromOwner();
    owned.reset();
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    if (c == go->transform()) {
        DestroyGameObjectNow(go);
        return;
    }
    TeardownComponent(c);
    ForgetPending(c);
    Sever(*c);
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
    }
}

void Engine::ProcessDestroys() {
    // Destroying may queue more destroys; those that are due go in this frame too.
    for (int pass = 0; pass < 8 && !pendingDestroy_.empty(); ++pass) {
        std::vector<PendingDestroy>& work = pendingDestroyWork_;  // kept for its capacity
        work.clear();
        work.swap(pendingDestroy_);
        bool any = false;
        for (auto& p : work) {
            if (!p.object) continue;
            if (p.dueTime > time_.time + 1e-9) {
                pendingDestroy_.push_back(std::move(p));
                continue;
            }
            any = true;
            DestroyImmediate(p.object.Get());
        }
        work.clear();
        if (!any) break;
    }
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    GameObject* rootObject = go->transform()->root()->gameObject();
    if (rootObject->scene_ == persistent_.get()) return;
    rootObject->SetParentInternal(nullptr, persistent_.get());
}

void Engine::ForEachObject(const std::function<void(GameObject*)>& visit, bool includeInactive) {
    for (Scene* scene : {persistent_.get(), activeScene_.get()}) {
        for (std::size_t i = 0; i < scene->roots_.size(); ++i) scene->roots_[i]->Walk(visit, includeInactive);
    }
}

GameObject* Engine::Find(std::string_view name) {
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject* go) {
            if (!found && go->GetName() == name && !go->IsDestroying()) found = go;
        },
        false);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Engine::RegisterScene(std::string name, std::function<void()> builder) { sceneBuilders_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return sceneBuilders_.find(name) != sceneBuilders_.end(); }

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("unknown scene \"" + name + "\"");
    if (inStep_) pendingSceneLoad_ = name;
    else DoLoadScene(name);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("unknown scene \"" + name + "\"");
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    op->startFrame_ = time_.frameCount;
    asyncLoads_.push_back(op);
    return op;
}

void Engine::DoLoadScene(const std::string& name) {
    while (!activeScene_->roots_.empty()) DestroyGameObjectNow(activeScene_->roots_.back().get());
    activeScene_ = std::make_unique<Scene>(name);
    sceneBuilders_.at(name)();
}

void Engine::ProcessSceneLoads() {
    if (!pendingSceneLoad_.empty()) {
        std::string name;
        name.swap(pendingSceneLoad_);
        DoLoadScene(name);
    }
    for (std::size_t i = 0; i < asyncLoads_.size();) {
        auto op = asyncLoads_[i];
        if (time_.frameCount > op->startFrame_) op->progress_ = 0.9f;
        if (op->progress_ >= 0.9f && op->allowSceneActivation) {
            asyncLoads_.erase(asyncLoads_.begin() + static_cast<std::ptrdiff_t>(i));
            DoLoadScene(op->scene_);
            op->progress_ = 1.0f;
            op->done_ = true;
            op->completed.Invoke();
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Application events

void Engine::ForEachActiveBehaviour(const std::function<void(Behaviour*)>& f) {
    std::vector<Ref<Behaviour>> snapshot;
    snapshot.reserve(updateCount_);
    for (Behaviour* b : updateList_)
        if (b) snapshot.emplace_back(b);
    for (auto& r : snapshot)
        if (Behaviour* b = r.Get(); b && b->IsActiveAndEnabled()) f(b);
}

void Engine::SetApplicationPaused(bool paused) {
    paused_ = paused;
    ForEachActiveBehaviour([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}

void Engine::SetApplicationFocus(bool focused) {
    ForEachActiveBehaviour([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
}

void Engine::Quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    ForEachActiveBehaviour([](Behaviour* b) { b->OnApplicationQuit(); });
}

}  // namespace engine
