/*
 * Supplies UTC and local time from replaceable settings held in one mutex-guarded state. Readers
 * fetch a setting under the lock and fall back to the system when none is set.
 */
#include "engine/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {
namespace {

struct ClockState {
    std::mutex mutex;  // service callbacks may ask for the time from other threads
    std::function<DateTime()> source;
    std::optional<TimeSpan> offset;
};

ClockState& State() {
    static ClockState state;
    return state;
}

// Counts in units of 100 ns, so one second is 10,000,000 ticks, added to the tick count of the
// Unix epoch.
DateTime SystemUtcNow() {
    using namespace std::chrono;
    // system_clock counts from 1970-01-01 UTC; its period is at most 1 ns on the supported platforms.
    const auto since = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(system_clock::now().time_since_epoch());
    return DateTime(DateTime::UnixEpochTicks + since.count(), DateTimeKind::Utc);
}

TimeSpan SystemOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC: two hours ahead is 7200.
    return TimeSpan::FromSeconds(static_cast<double>(local.tm_gmtoff));
}

}  // namespace

DateTime Clock::UtcNow() {
    // The source is copied under the lock but called after its release. The mutex is not
    // recursive, so a source that itself used Clock would otherwise deadlock.
    std::function<DateTime()> source;
    {
        std::lock_guard lock(State().mutex);
        source = State().source;
    }
    return source ? source().WithKind(DateTimeKind::Utc) : SystemUtcNow();
}

DateTime Clock::Now() { return UtcNow().ToLocalTime(); }

std::function<DateTime()> Clock::SetSource(std::function<DateTime()> utcNow) {
    std::lock_guard lock(State().mutex);
    // The exchange hands the old function to the caller, so it is not destroyed while the lock is
    // held.
    return std::exchange(State().source, std::move(utcNow));
}

void Clock::SetLocalOffset(TimeSpan offset) {
    std::lock_guard lock(State().mutex);
    State().offset = offset;
}

TimeSpan Clock::LocalOffset() {
    {
        std::lock_guard lock(State().mutex);
        if (State().offset) return *State().offset;
    }
    return SystemOffset();
}

void Clock::Reset() {
    std::lock_guard lock(State().mutex);
    State().source = nullptr;
    State().offset.reset();
}

}  // namespace engine
