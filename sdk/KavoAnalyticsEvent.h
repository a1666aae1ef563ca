#pragma once
// The analytics event record every analytics manager takes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavo {

// Event parameters in the order they were added; writers keep the keys unique.
using KavoParameters = std::vector<std::pair<std::string, std::string>>;

struct KavoAnalyticsEvent {
    std::string EventId;
    float Value = 0;
    std::optional<KavoParameters> Parameters;  // none: the event has no parameter map at all
};

}  // namespace kavo
