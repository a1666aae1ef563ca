#pragma once
// Times the running boosters by their end time: one routine per booster checks once a second of
// real time whether the clock (engine::Clock, so tests and headless runs step it) has passed the
// end, then forgets the booster and raises BoosterFinished. At most one booster per id runs.
//
// The end time is read from the entry on every check, so a booster whose entry is given a later
// end time (a stacked activation) keeps running until then.
#include <map>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "records/BoosterData.h"

namespace engine {
class Behaviour;
}

class BoosterTracker {
public:
    struct BoosterEntry {
        std::string id;
        BoosterData data;
        engine::RoutineHandle timerRoutine;
    };

    engine::Event<const BoosterData&> BoosterFinished;

    // The tracking routines run on `routineOwner` and die with it.
    explicit BoosterTracker(engine::Behaviour* routineOwner);
    ~BoosterTracker();
    BoosterTracker(const BoosterTracker&) = delete;
    BoosterTracker& operator=(const BoosterTracker&) = delete;

    // Starts timing `booster`. An id that is still tracked is a caller's fault: it throws
    // std::logic_error and leaves the running one alone.
    void AddTracker(const BoosterData& booster);
    // The running booster under `id`, or null. The entry may be changed (its end time moved).
    BoosterEntry* GetActiveBooster(const std::string& id);
    const BoosterEntry* GetActiveBooster(const std::string& id) const;
    const std::map<std::string, BoosterEntry>& ActiveBoosters() const { return _activeBoosters; }

private:
    friend engine::Routine TrackBooster(BoosterTracker* tracker, std::string id);
    void Finish(const std::string& id);

    engine::Ref<engine::Behaviour> _routineOwner;
    std::map<std::string, BoosterEntry> _activeBoosters;
};
