#pragma once
// Keys of the SDK modules started by the core, and of the remote values the SDK itself reads.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

enum class KavoModuleKey : std::int32_t {
    Custom = 0,
    AdManager = 1,
    AnalyticsManager = 2,
    ConsentInitializer = 3,
    RemoteConfigManager = 4,
    Reserved = 5,
    // Wrappers of outside analytics and attribution services; no module of the SDK uses them.
    PartnerService1 = 6,
    PartnerService2 = 7,
    PartnerService3 = 8,
    PartnerService4 = 9,
};

// The value's name ("ConsentInitializer"); a value outside the list prints as its number.
std::string ToString(KavoModuleKey key);

struct KavoRemoteKeys {
    static constexpr std::string_view PrePermissionContent = "PrePermissionContent";
    static constexpr std::string_view PrePermissionDelay = "PrePermissionDelay";
};

}  // namespace kavo
