/*
 * Sends gameplay events to PublisherAnalytics and counts each one in AnalyticsTally. Both LogEvent
 * forms go through Send, which stamps the level asked from the shared level source at that moment;
 * LevelStarted and LevelCompleted skip Send and pass on the caller's own level.
 */
#include "sdk/VastrelEvent.h"

#include <type_traits>

#include "engine/Log.h"
#include "sdk/AnalyticsTally.h"

namespace kavo {
namespace {

std::function<int()>& LevelSource() {
    static std::function<int()> source;
    return source;
}

}  // namespace

// The provider is kept until it is replaced or Reset, so whatever it refers to must live that
// long.
void VastrelEvent::SetLevelProvider(std::function<int()> provider) { LevelSource() = std::move(provider); }

int VastrelEvent::CurrentLevel() {
    const auto& source = LevelSource();
    return source ? source() : 0;
}

void VastrelEvent::Reset() { LevelSource() = nullptr; }

std::vector<engine::AnalyticsParameter> VastrelEvent::BuildParameterBag(const VastrelParameters& parameters) {
    std::vector<engine::AnalyticsParameter> bag;
    bag.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        // The value's exact type picks the branch, with no conversion between kinds: {{"floor",
        // 2}, {"vip", true}, {"ratio", 0.5f}} yields floor as an integer and ratio as the double
        // 0.5, and vip is dropped.
        std::visit(
            [&, &key = key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::int32_t>) {
                    bag.push_back({key, engine::AnalyticsValue(v)});
                } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                    bag.push_back({key, engine::AnalyticsValue(static_cast<double>(v))});
                }
                // null, bool and 64-bit integers have no place in the service's bag
            },
            value);
    }
    return bag;
}

void VastrelEvent::Send(std::string_view eventId, std::vector<engine::AnalyticsParameter> bag) {
    // Read once, so the event and the log line carry the same level even if the source changes
    // between them.
    const int level = CurrentLevel();
    engine::PublisherAnalytics::CustomEvent(eventId, level, std::move(bag));
    AnalyticsTally::Record(AnalyticsChannel::Publisher, eventId);
    engine::Log::Info("[EVENT] Event sent: {0}, Level; {1}", eventId, level);
}

void VastrelEvent::LogEvent(std::string_view eventId) { Send(eventId, {}); }

void VastrelEvent::LogEvent(std::string_view eventId, const VastrelParameters& parameters) { Send(eventId, BuildParameterBag(parameters)); }

void VastrelEvent::LevelStarted(int level) {
    engine::PublisherAnalytics::LevelStarted(level);
    AnalyticsTally::Record(AnalyticsChannel::Publisher, AnalyticsTally::LevelStartedId);
}

void VastrelEvent::LevelCompleted(int level) {
    engine::PublisherAnalytics::LevelCompleted(level);
    AnalyticsTally::Record(AnalyticsChannel::Publisher, AnalyticsTally::LevelCompletedId);
}

}  // namespace kavo
