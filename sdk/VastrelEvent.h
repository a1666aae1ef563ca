#pragma once
// Gameplay events for the publisher's analytics event service, stamped with the current level
// (the tower's floor count). The game sets the level source once its tower exists; until then
// the level is 0.
//
//   kavo::VastrelEvent::LogEvent("product_upgrade", {{"floor_index", 2}, {"upgrade_id", "burger"}});
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/PublisherAnalytics.h"

namespace kavo {

// A parameter value as callers hand it over. The service takes text, 32-bit integers and 64-bit
// floats (floats are widened); null and every other kind are left out of the bag.
using VastrelValue = std::variant<std::nullptr_t, std::string, std::int32_t, float, double, bool, std::int64_t>;
using VastrelParameters = std::vector<std::pair<std::string, VastrelValue>>;

class VastrelEvent {
public:
    // Source of the level stamped on every event; an empty function means level 0.
    static void SetLevelProvider(std::function<int()> provider);
    static int CurrentLevel();

    static void LogEvent(std::string_view eventId);
    static void LogEvent(std::string_view eventId, const VastrelParameters& parameters);

    // The level notifications of floor purchases, sent to the same service.
    static void LevelStarted(int level);
    static void LevelCompleted(int level);

    // The service's parameter bag for `parameters`, in their order, unsupported kinds skipped.
    static std::vector<engine::AnalyticsParameter> BuildParameterBag(const VastrelParameters& parameters);

    // Back to level 0 (test fixtures).
    static void Reset();

private:
    static void Send(std::string_view eventId, std::vector<engine::AnalyticsParameter> bag);
};

}  // namespace kavo
