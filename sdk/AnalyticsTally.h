#pragma once
// Process-wide counts of the analytics events sent, per event id: what the analytics manager got
// (LogEvent) and what went to the publisher's event service (VastrelEvent and the level reports).
// Headless runs print them; test fixtures Reset them. Safe to call from any thread, as service
// integrations may report from their own.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kavo {

enum class AnalyticsChannel { Manager = 0, Publisher = 1 };

class AnalyticsTally {
public:
    // Ids under which the publisher's level reports are counted.
    static constexpr std::string_view LevelStartedId = "LevelStarted";
    static constexpr std::string_view LevelCompletedId = "LevelCompleted";

    static void Record(AnalyticsChannel channel, std::string_view eventId);
    static std::size_t Count(AnalyticsChannel channel, std::string_view eventId);
    static std::size_t Total(AnalyticsChannel channel);
    static std::map<std::string, std::size_t, std::less<>> Counts(AnalyticsChannel channel);
    static void Reset();
};

}  // namespace kavo
