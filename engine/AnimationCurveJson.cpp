/*
 * Converts curves between key arrays in JSON and AnimationCurve. Both directions treat infinite
 * tangents as strings, so stepped segments survive a round trip.
 */
#include "engine/AnimationCurveJson.h"

#include <cmath>
#include <limits>

namespace engine {
namespace {

// A missing tangent is 0, and the two infinity spellings must match exactly, including case. Other
// strings go to Fail, while non-string values are left to AsFloat.
float ReadTangent(const JsonReader& key, std::string_view name) {
    const auto tangent = key.Find(name);
    if (!tangent) return 0.0f;
    if (tangent->value().is_string()) {
        const std::string text = tangent->AsString();
        if (text == "Infinity") return std::numeric_limits<float>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
        tangent->Fail("expected a number, \"Infinity\" or \"-Infinity\", found " + Describe(tangent->value()));
    }
    return tangent->AsFloat();
}

}  // namespace

AnimationCurve ReadAnimationCurve(const JsonReader& reader) {
    std::vector<Keyframe> keys;
    for (const JsonReader& key : reader.ExpectArray().Items()) {
        key.ExpectObject();
        // Without this, a misspelt "intangent" would pass as an absent tangent and silently become
        // 0.
        key.RejectUnknown({"time", "value", "inTangent", "outTangent"});
        const float time = key.Float("time");
        const float value = key.Float("value");
        keys.push_back(Keyframe{time, value, ReadTangent(key, "inTangent"), ReadTangent(key, "outTangent")});
    }
    // The constructor sorts, so keys may be listed in any order. An empty array gives a curve that
    // evaluates to 0.
    return AnimationCurve(std::move(keys));
}

AnimationCurve FromJson(const nlohmann::ordered_json& json) { return ReadAnimationCurve(JsonReader(json, "")); }

nlohmann::ordered_json ToJson(const AnimationCurve& curve) {
    auto tangent = [](float t) -> nlohmann::ordered_json {
        // JSON has no number for infinity, and the library would write null, which ReadTangent
        // does not take as a missing key.
        if (std::isinf(t)) return t > 0 ? "Infinity" : "-Infinity";
        return t;
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Keyframe& k : curve.keys()) {
        out.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", tangent(k.inTangent)}, {"outTangent", tangent(k.outTangent)}});
    }
    return out;
}

}  // namespace engine
