#pragma once
// "Now" for the game: the system clock by default, replaceable so that tests and the headless
// simulation run at fixed times. Local time is UTC plus one fixed offset (the system time zone's
// current offset unless set); daylight-saving changes during a run are not followed.
#include "engine/DateTime.h"

#include <functional>

namespace engine {

class Clock {
public:
    static DateTime UtcNow();  // kind Utc
    static DateTime Now();     // kind Local: UtcNow plus LocalOffset
    // Replaces the source of UtcNow (its result is taken as UTC whatever its kind); an empty
    // function restores the system clock. Returns the source it replaced (empty: the system clock),
    // so that a caller can put it back.
    static std::function<DateTime()> SetSource(std::function<DateTime()> utcNow);
    static void SetLocalOffset(TimeSpan offset);
    static TimeSpan LocalOffset();
    // System clock and system time zone again.
    static void Reset();
};

}  // namespace engine
