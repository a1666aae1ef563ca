#pragma once
// Curves in designer data: an array of keys
//   [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2}, {"time": 1, "value": 1}]
// "time" and "value" are required numbers; tangents are optional (0), and may be the strings
// "Infinity" or "-Infinity" for a stepped segment.
#include "engine/AnimationCurve.h"
#include "engine/Json.h"

namespace engine {

// Throws JsonError with the key's path on a malformed curve.
AnimationCurve FromJson(const nlohmann::ordered_json& json);
// The same inside a larger document, so that errors carry its file and path.
AnimationCurve ReadAnimationCurve(const JsonReader& reader);
nlohmann::ordered_json ToJson(const AnimationCurve& curve);

}  // namespace engine
