/*
 * Counts events by id, with one map per channel and a single mutex over both. LogEvent is the
 * manager's entry point: it records the event, then passes it to SendEvent. The counts live for
 * the whole process until Reset clears them.
 */
#include "sdk/AnalyticsTally.h"

#include <array>
#include <mutex>

#include "sdk/Interfaces.h"

namespace kavo {
namespace {

struct TallyState {
    std::mutex mutex;
    std::array<std::map<std::string, std::size_t, std::less<>>, 2> counts;
};

TallyState& State() {
    // Built on first use, which C++ guarantees to happen once even when threads race for it.
    static TallyState state;
    return state;
}

std::size_t Index(AnalyticsChannel channel) { return channel == AnalyticsChannel::Manager ? 0 : 1; }

}  // namespace

void AnalyticsTally::Record(AnalyticsChannel channel, std::string_view eventId) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto& map = s.counts[Index(channel)];
    // The transparent comparator looks up a string_view directly; a std::string is built only for
    // a new id.
    if (auto it = map.find(eventId); it != map.end()) ++it->second;
    else map.emplace(std::string(eventId), 1);
}

std::size_t AnalyticsTally::Count(AnalyticsChannel channel, std::string_view eventId) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const auto& map = s.counts[Index(channel)];
    auto it = map.find(eventId);
    return it == map.end() ? 0 : it->second;
}

std::size_t AnalyticsTally::Total(AnalyticsChannel channel) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::size_t total = 0;
    for (const auto& [id, n] : s.counts[Index(channel)]) total += n;
    return total;
}

std::map<std::string, std::size_t, std::less<>> AnalyticsTally::Counts(AnalyticsChannel channel) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The copy is made while the lock is still held, so callers can read it without locking.
    return s.counts[Index(channel)];
}

void AnalyticsTally::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    for (auto& map : s.counts) map.clear();
}

void IAnalyticsManager::LogEvent(const KavoAnalyticsEvent& evnt) {
    AnalyticsTally::Record(AnalyticsChannel::Manager, evnt.EventId);
    SendEvent(evnt);
}

}  // namespace kavo
