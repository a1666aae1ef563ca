#include "game/BoosterTracker.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Log.h"

namespace {

// "h:mm:ss", the unshortened timer text.
std::string TimerText(engine::TimeSpan span) {
    if (span.Ticks() < 0) span = engine::TimeSpan::Zero();
    const std::int64_t hours = span.Ticks() / engine::TimeSpan::TicksPerHour;
    return fmt::format("{}:{:02}:{:02}", hours, span.Minutes(), span.Seconds());
}

}  // namespace

// The tracker stops this routine before it goes, so the pointer is good whenever it resumes.
engine::Routine TrackBooster(BoosterTracker* tracker, std::string id) {
    {
        const BoosterTracker::BoosterEntry* entry = tracker->GetActiveBooster(id);
        engine::Log::Info("[BOOSTER] Starting booster: " + id + " duration: " + TimerText(entry->data.EndTime() - engine::Clock::UtcNow()));
    }
    while (engine::Clock::UtcNow() < tracker->GetActiveBooster(id)->data.EndTime()) co_await engine::WaitForSecondsRealtime(1);
    tracker->Finish(id);
}

BoosterTracker::BoosterTracker(engine::Behaviour* routineOwner) : _routineOwner(routineOwner) {}

BoosterTracker::~BoosterTracker() {
    if (engine::Behaviour* owner = _routineOwner.Get())
        for (auto& [id, entry] : _activeBoosters) owner->StopCoroutine(entry.timerRoutine);
}

void BoosterTracker::AddTracker(const BoosterData& booster) {
    if (_activeBoosters.contains(booster.id)) throw std::logic_error("BoosterTracker: the booster " + booster.id + " is already running");
    engine::Behaviour* owner = _routineOwner.Get();
    if (!owner) throw std::logic_error("BoosterTracker: the routine owner is gone");
    // The entry is in place before the routine runs its first step, which reads it.
    _activeBoosters[booster.id] = BoosterEntry{booster.id, booster, {}};
    engine::RoutineHandle handle = owner->StartCoroutine(TrackBooster(this, booster.id));
    // The routine may have finished at once (an end time already past) and taken the entry away.
    if (auto it = _activeBoosters.find(booster.id); it != _activeBoosters.end()) it->second.timerRoutine = handle;
}

BoosterTracker::BoosterEntry* BoosterTracker::GetActiveBooster(const std::string& id) {
    const auto it = _activeBoosters.find(id);
    return it == _activeBoosters.end() ? nullptr : &it->second;
}

const BoosterTracker::BoosterEntry* BoosterTracker::GetActiveBooster(const std::string& id) const {
    const auto it = _activeBoosters.find(id);
    return it == _activeBoosters.end() ? nullptr : &it->second;
}

void BoosterTracker::Finish(const std::string& id) {
    const auto it = _activeBoosters.find(id);
    if (it == _activeBoosters.end()) return;
    const BoosterData data = it->second.data;
    _activeBoosters.erase(it);
    BoosterFinished(data);
    engine::Log::Info("[BOOSTER] Booster finished. " + id);
}
