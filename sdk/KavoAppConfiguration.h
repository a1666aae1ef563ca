#pragma once
// The application's SDK settings, read from the designer data "KavoConfigs/AppConfiguration":
//   {
//     "environment": 0,                    // optional (0): 0 Production, 1 Sandbox
//     "iosPrePermissionText": "...",       // optional texts (empty)
//     "androidPrePermissionText": "...",
//     "aTTPromptText": "...",
//     "showPrePermissionPopup": false,     // optional (false): the consent module may show its popup
//     "useConsentFlow": true               // optional (true): the consent module runs at all
//   }
// Unknown members are refused, so that a misspelt switch is reported instead of silently keeping
// its default.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Json.h"

namespace kavo {

class KavoAppConfiguration {
public:
    enum class Environment : int { Production = 0, Sandbox = 1 };

    static constexpr std::string_view kResourceName = "KavoConfigs/AppConfiguration";

    Environment _environment = Environment::Production;
    std::string _iosPrePermissionText;
    std::string _androidPrePermissionText;
    std::string _aTTPromptText;
    bool _showPrePermissionPopup = false;
    bool _useConsentFlow = true;

    Environment GetEnvironment() const { return _environment; }
    const std::string& IosPrePermissionText() const { return _iosPrePermissionText; }
    const std::string& AndroidPrePermissionText() const { return _androidPrePermissionText; }
    const std::string& ATTPromptText() const { return _aTTPromptText; }
    bool ShowPrePermissionPopup() const { return _showPrePermissionPopup; }
    bool UseConsentFlow() const { return _useConsentFlow; }

    // Every fault throws engine::JsonError with the file, the JSON path and what is wrong.
    static KavoAppConfiguration Read(const engine::JsonReader& reader);
    // The asset from the game's resources; none when there is no such resource (the core logs
    // that and goes on). A malformed asset throws engine::JsonError (or engine::ResourceError when
    // it is not JSON at all).
    static std::shared_ptr<const KavoAppConfiguration> Load(std::string_view resourceName = kResourceName);
};

}  // namespace kavo
