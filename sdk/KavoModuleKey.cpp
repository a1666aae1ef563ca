/*
 * Turns a module key into the text of its enumerator through a switch written out by hand, so a
 * renamed or added enumerator needs a matching case here.
 */
#include "sdk/KavoModuleKey.h"

namespace kavo {

std::string ToString(KavoModuleKey key) {
    switch (key) {
        case KavoModuleKey::Custom: return "Custom";
        case KavoModuleKey::AdManager: return "AdManager";
        case KavoModuleKey::AnalyticsManager: return "AnalyticsManager";
        case KavoModuleKey::ConsentInitializer: return "ConsentInitializer";
        case KavoModuleKey::RemoteConfigManager: return "RemoteConfigManager";
        case KavoModuleKey::Reserved: return "Reserved";
        case KavoModuleKey::PartnerService1: return "PartnerService1";
        case KavoModuleKey::PartnerService2: return "PartnerService2";
        case KavoModuleKey::PartnerService3: return "PartnerService3";
        case KavoModuleKey::PartnerService4: return "PartnerService4";
    }
    // Reached by a value cast from outside the list: static_cast<KavoModuleKey>(12) gives "12".
    return std::to_string(static_cast<std::int32_t>(key));
}

}  // namespace kavo
