#pragma once
// The publisher's analytics event service. Events are kept in memory (for tests and reports), written
// to the log as one info line each and, once a storage path is set, persisted in the profile
// database in tables of their own, through a connection of their own (SQLite in WAL mode lets the
// preferences store and this service share the file).
//
// Main thread only, like the rest of the game code that calls it.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using AnalyticsValue = std::variant<std::string, std::int32_t, double>;

struct AnalyticsParameter {
    std::string key;
    AnalyticsValue value;
    bool operator==(const AnalyticsParameter&) const = default;
};

struct RecordedAnalyticsEvent {
    std::string kind;     // "custom", "level_started", "level_completed"
    std::string eventId;  // empty for the level notifications
    int level = 0;
    std::vector<AnalyticsParameter> parameters;
    std::string utcTime;  // ISO 8601 UTC, millisecond precision: "2024-05-01T12:30:00.250Z"
};

class PublisherAnalytics {
public:
    static void CustomEvent(std::string_view eventId, int level, std::vector<AnalyticsParameter> parameters);
    static void LevelStarted(int level);
    static void LevelCompleted(int level);
    static const std::vector<RecordedAnalyticsEvent>& Recorded();  // since start or Reset
    // Forgets the recorded events and goes back to memory-only storage, so that every test starts
    // clean and no test writes into a file that an earlier one chose.
    static void Reset();
    // Persists every later event into the profile database at `path` (tables of its own, with a UTC
    // time stamp); readable back with ReadStored(path). Empty path: memory only. A path that holds
    // something other than a SQLite database is refused with std::runtime_error and the service
    // stays memory-only.
    static void SetStoragePath(std::string path);
    // The events stored at `path`, oldest first. A missing file or a database without the tables
    // gives none; a file that is not a SQLite database throws std::runtime_error.
    static std::vector<RecordedAnalyticsEvent> ReadStored(const std::string& path);
};

}  // namespace engine
