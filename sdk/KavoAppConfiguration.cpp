/*
 * Turns the JSON settings resource into an immutable, shared settings object. Load finds the
 * resource and wraps it in a reader, and Read checks and copies the members, so a fault leaves by
 * exception before any object is handed out.
 */
#include "sdk/KavoAppConfiguration.h"

#include "engine/Resources.h"

namespace kavo {

KavoAppConfiguration KavoAppConfiguration::Read(const engine::JsonReader& r) {
    r.ExpectObject();
    r.RejectUnknown(
        {"environment", "iosPrePermissionText", "androidPrePermissionText", "aTTPromptText", "showPrePermissionPopup", "useConsentFlow"});
    KavoAppConfiguration c;
    const int environment = r.IntOr("environment", 0);
    // The range is checked before the cast, because static_cast would let a 2 through as an
    // unnamed Environment.
    if (environment != 0 && environment != 1) r.Fail("environment", "expected 0 (Production) or 1 (Sandbox)");
    c._environment = static_cast<Environment>(environment);
    c._iosPrePermissionText = r.StringOr("iosPrePermissionText", "");
    c._androidPrePermissionText = r.StringOr("androidPrePermissionText", "");
    c._aTTPromptText = r.StringOr("aTTPromptText", "");
    c._showPrePermissionPopup = r.BoolOr("showPrePermissionPopup", false);
    c._useConsentFlow = r.BoolOr("useConsentFlow", true);
    return c;
}

std::shared_ptr<const KavoAppConfiguration> KavoAppConfiguration::Load(std::string_view resourceName) {
    if (!engine::Resources::Exists(resourceName)) return nullptr;
    const engine::Json& json = engine::Resources::LoadJson(resourceName);
    // The name with its ending goes to the reader for its error messages.
    const std::string file = std::string(resourceName) + ".json";
    return std::make_shared<const KavoAppConfiguration>(Read(engine::JsonReader(json, file)));
}

}  // namespace kavo
