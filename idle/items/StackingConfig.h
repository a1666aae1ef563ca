#pragma once
// The timings, curves and limits that shape every goods flight and carried stack, read from the
// designer data "Data/StackingConfig".
//
// The file (every member is required unless a default is given; unknown members are refused so
// that a misspelt name does not silently fall back):
//   {
//     "AnimDuration": 0.5,                 // seconds of one flight; >= 0 (0 lands at once)
//     "MaxElevation": 1.2,                 // world units: arc height at ElevationChange = 1
//     "MaxLean": 0.25,                     // world units: backward lean of a stack's top at full speed
//     "MaxSpeed": 3.5,                     // world units per second at which the lean is full; > 0
//     "StackLeanCurve":  [{"time": 0, "value": 0}, {"time": 1, "value": 1}],
//     "ElevationChange": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}],
//     "MoveCurve":       [{"time": 0, "value": 0, "outTangent": 2}, {"time": 1, "value": 1}],
//     "PlayerPickupSpeedOverride": -1,     // optional, default -1: > 0 caps flights into the player's inventory
//     "pickupDelay": 0                     // optional, default 0: only effective with the override
//   }
// The three curves are arrays of keys as engine/AnimationCurveJson.h reads them, with at least one
// key each; they are evaluated between 0 and 1 (lean: item index / item count; the others: the
// share of the flight's time).
#include <memory>
#include <string>
#include <string_view>

#include "engine/AnimationCurve.h"
#include "engine/Json.h"

namespace idle::items {

class StackingConfig {
public:
    static constexpr std::string_view kResourceName = "Data/StackingConfig";

    float AnimDuration = 0.5f;
    float MaxElevation = 1.0f;
    float MaxLean = 0.2f;
    float MaxSpeed = 3.0f;
    engine::AnimationCurve StackLeanCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    engine::AnimationCurve ElevationChange;
    engine::AnimationCurve MoveCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float PlayerPickupSpeedOverride = -1.0f;
    float _pickupDelay = 0.0f;

    // The pickup delay, which only counts while the player override is in force.
    float PickupDelay() const { return PlayerPickupSpeedOverride > 0 ? _pickupDelay : 0.0f; }

    // Reads a configuration; every fault throws engine::JsonError with the file, the JSON path and
    // what is wrong.
    static StackingConfig Read(const engine::JsonReader& reader);
    static StackingConfig FromJson(const engine::Json& json, const std::string& file);
    // Loads a resource ("Data/StackingConfig" by default). A missing resource throws
    // engine::ResourceError; a malformed one engine::JsonError naming its file.
    static std::shared_ptr<StackingConfig> Load(std::string_view resourceName = kResourceName);
};

using StackingConfigPtr = std::shared_ptr<StackingConfig>;

}  // namespace idle::items
