/*
 * Turns designer JSON into a checked StackingConfig. Load fetches the document and its path,
 * FromJson wraps the two in a reader, and Read does the checking, stopping at the first member
 * that fails, so a caller gets either a complete configuration or an exception.
 */
#include "idle/items/StackingConfig.h"

#include <cmath>

#include "engine/AnimationCurveJson.h"
#include "engine/Resources.h"

namespace idle::items {
namespace {

// Finiteness has to be tested before any range: NaN compares false with everything, so it would
// pass both the `< 0` and the `<= 0` test in Read.
float FiniteFloat(const engine::JsonReader& r, std::string_view key) {
    const float v = r.Float(key);
    if (!std::isfinite(v)) r.Fail(key, "expected a finite number");
    return v;
}

engine::AnimationCurve Curve(const engine::JsonReader& r, std::string_view key) {
    const engine::JsonReader keys = r.Array(key);
    if (keys.Size() == 0) r.Fail(key, "a curve needs at least one key");
    return engine::ReadAnimationCurve(keys);
}

}  // namespace

StackingConfig StackingConfig::Read(const engine::JsonReader& r) {
    r.ExpectObject();
    // A member added to the class must be listed here too, or files that set it are refused.
    r.RejectUnknown({"AnimDuration", "MaxElevation", "MaxLean", "MaxSpeed", "StackLeanCurve", "ElevationChange", "MoveCurve",
                     "PlayerPickupSpeedOverride", "pickupDelay"});
    StackingConfig c;
    c.AnimDuration = FiniteFloat(r, "AnimDuration");
    if (c.AnimDuration < 0) r.Fail("AnimDuration", "must not be negative");
    c.MaxElevation = FiniteFloat(r, "MaxElevation");
    c.MaxLean = FiniteFloat(r, "MaxLean");
    c.MaxSpeed = FiniteFloat(r, "MaxSpeed");
    // The lean divides by it.
    if (c.MaxSpeed <= 0) r.Fail("MaxSpeed", "must be greater than 0");
    c.StackLeanCurve = Curve(r, "StackLeanCurve");
    c.ElevationChange = Curve(r, "ElevationChange");
    c.MoveCurve = Curve(r, "MoveCurve");
    // Any finite value is accepted, since 0 or less just means no override: with -1 here and a
    // pickupDelay of 2, PickupDelay() still gives 0.
    c.PlayerPickupSpeedOverride = r.FloatOr("PlayerPickupSpeedOverride", -1.0f);
    if (!std::isfinite(c.PlayerPickupSpeedOverride)) r.Fail("PlayerPickupSpeedOverride", "expected a finite number");
    c._pickupDelay = r.FloatOr("pickupDelay", 0.0f);
    if (!std::isfinite(c._pickupDelay) || c._pickupDelay < 0) r.Fail("pickupDelay", "expected a number of at least 0");
    return c;
}

StackingConfig StackingConfig::FromJson(const engine::Json& json, const std::string& file) { return Read(engine::JsonReader(json, file)); }

std::shared_ptr<StackingConfig> StackingConfig::Load(std::string_view resourceName) {
    const engine::Json& json = engine::Resources::LoadJson(resourceName);
    const std::string file = engine::Resources::PathOf(resourceName).string();
    return std::make_shared<StackingConfig>(FromJson(json, file));
}

}  // namespace idle::items
