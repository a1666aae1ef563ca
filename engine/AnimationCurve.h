#pragma once
// Keyframed float curves (scale-in animations, flight arcs, stack lean): between two keys the
// value follows a cubic Hermite spline from the left key's out-tangent to the right key's
// in-tangent, tangents given in value per unit of time; outside the keys the curve holds the
// first or last value. An infinite tangent makes the segment a step that keeps the left value.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are kept sorted by time (keys of equal time keep their order).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1) starting and ending flat (smoothstep).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // The value v between t0 and t1 (and, held, everywhere else).
    static AnimationCurve Constant(float t0, float t1, float v);

    // 0 for a curve without keys; the first key's value for NaN.
    float Evaluate(float t) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    // Inserts in time order; returns the key's index.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value}); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
