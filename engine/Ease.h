#pragma once
// Easing curves of the tweens: each maps the share of elapsed time (0..1) to the share of the way
// covered. Every curve is 0 at 0 and 1 at 1; the back curves overshoot on the way (by the classic
// overshoot of 1.70158), the others stay within 0..1.
#include <cstdint>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
};

// The ease a tween gets when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased share for `t` (clamped to 0..1) by any curve.
double EaseCurve(Ease ease, double t);

// The same, with the two curves that every walking actor asks for each frame (a linear step and a
// turn with the default ease) worked out in place; the same operations as EaseCurve.
inline double EaseValue(Ease ease, double t) {
    if (ease == Ease::Linear) return t < 0.0 ? 0.0 : (1.0 < t ? 1.0 : t);
    if (ease == Ease::OutQuad) {
        const double u = 1.0 - (t < 0.0 ? 0.0 : (1.0 < t ? 1.0 : t));
        return 1.0 - u * u;
    }
    return EaseCurve(ease, t);
}

}  // namespace engine
