/*
 * Connects components to their game object and behaviours to the engine that runs them. Name and
 * tag calls are forwarded to the object, while enabling and update pausing go to the current
 * engine. A behaviour also keeps handles to the coroutines it started, so that it can stop them
 * together, at the latest in its destructor.
 */
#include "engine/Component.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {

// Each call yields a new number, starting at 0. Relaxed ordering is enough because only uniqueness
// matters and no other data is published through the counter.
std::uint32_t detail::NewComponentClassId() {
    static std::atomic<std::uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Component::~Component() = default;

const std::string& Component::GetName() const { return gameObject_->GetName(); }
void Component::SetName(std::string name) { gameObject_->SetName(std::move(name)); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(const std::string& tag) const { return gameObject_->CompareTag(tag); }

// The null test comes first, so a component without a game object reports false instead of
// dereferencing null.
bool Component::IsActiveAndEnabled() const { return gameObject_ && gameObject_->activeInHierarchy() && IsEnabledSelf() && !destroying_; }

const Behaviour::FrameHooks Behaviour::kVirtualHooks{
    {[](Behaviour* b) { b->FixedUpdate(); }, [](Behaviour* b) { b->Update(); }, [](Behaviour* b) { b->LateUpdate(); }}, {0, 0}};

Behaviour::~Behaviour() { StopAllCoroutines(); }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes, and the engine is not told. It is also told
    // nothing when the value stays the same.
    if (!gameObject() || !gameObject()->activeInHierarchy() || IsBeingDestroyed()) return;
    auto& engine = Engine::Current();
    if (enabled) engine.ActivateComponent(this);
    else engine.DeactivateComponent(this);
}

void Behaviour::PauseUpdateUntilMoved() { Engine::Current().PauseUpdate(this, true); }
void Behaviour::PauseUpdate() { Engine::Current().PauseUpdate(this, false); }
void Behaviour::ResumeUpdate() { Engine::Current().ResumeUpdate(this); }

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    if (!routine) return {};
    if (!gameObject() || !gameObject()->activeInHierarchy() || IsBeingDestroyed()) {
        Log::Warning("Coroutine couldn't be started because the game object '{0}' is inactive!", GetName());
        return {};
    }
    auto& scheduler = Engine::Current().routines();
    // Drop handles of ended routines now and then, so the list stays short.
    if (routines_.size() >= 8) std::erase_if(routines_, [](const RoutineHandle& h) { return !h.IsRunning(); });
    RoutineHandle h = scheduler.Create(std::move(routine), this);
    // The handle is stored before Run, so a routine whose first step calls StopAllCoroutines is
    // stopped as well.
    routines_.push_back(h);
    scheduler.Run(h);
    return h;
}

// The handle stays in routines_ until a later StartCoroutine prunes the list or StopAllCoroutines
// empties it.
void Behaviour::StopCoroutine(const RoutineHandle& handle) { handle.Stop(); }

void Behaviour::StopAllCoroutines() {
    // Stopping may run destructors that start or stop routines of this behaviour: work on a copy.
    std::vector<RoutineHandle> handles;
    // A routine started while these are being stopped lands in the emptied list, and this call
    // does not stop it.
    handles.swap(routines_);
    for (const auto& h : handles) h.Stop();
}

// Counts rather than returning the list size, because ended routines may still be listed: five
// handles with two ended give 3.
std::size_t Behaviour::RunningRoutineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const RoutineHandle& h) { return h.IsRunning(); }));
}

}  // namespace engine
