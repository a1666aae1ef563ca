/*
 * Turns a share of elapsed time into an eased share with one closed formula per curve, picked by a
 * switch. The time is clamped first, and the formulas then work from it, from the time left or
 * from the mirrored value, so no state is kept between calls.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
}  // namespace

double EaseCurve(Ease ease, double t) {
    // The circ curves rely on this: t = 1.2 would put -0.44 under the root of InCirc and give NaN.
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1.0 - t;         // time left, for the "out" halves
    const double m = -2.0 * t + 2.0;  // the mirrored second half of the in-out curves
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0 - std::cos(t * kPi / 2.0);
        case Ease::OutSine: return std::sin(t * kPi / 2.0);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0) / 2.0;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0 - u * u;
        // At t = 0.75, m is 0.5 and the result 0.875, mirroring 0.125 at t = 0.25.
        case Ease::InOutQuad: return t < 0.5 ? 2.0 * t * t : 1.0 - m * m / 2.0;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0 - u * u * u;
        case Ease::InOutCubic: return t < 0.5 ? 4.0 * t * t * t : 1.0 - m * m * m / 2.0;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.0 - u * u * u * u;
        case Ease::InOutQuart: return t < 0.5 ? 8.0 * t * t * t * t : 1.0 - m * m * m * m / 2.0;
        case Ease::InCirc: return 1.0 - std::sqrt(1.0 - t * t);
        case Ease::OutCirc: return std::sqrt(1.0 - u * u);
        case Ease::InOutCirc: return t < 0.5 ? (1.0 - std::sqrt(1.0 - 4.0 * t * t)) / 2.0 : (std::sqrt(1.0 - m * m) + 1.0) / 2.0;
        // Dips below 0 early on: t = 0.5 gives about -0.088.
        case Ease::InBack: return (kBack + 1.0) * t * t * t - kBack * t * t;
        case Ease::OutBack: return 1.0 - (kBack + 1.0) * u * u * u + kBack * u * u;
        // Both halves give 0.5 at t = 0.5, whatever the overshoot constant.
        case Ease::InOutBack:
            return t < 0.5 ? (4.0 * t * t * ((kBackInOut + 1.0) * 2.0 * t - kBackInOut)) / 2.0
                           : (m * m * ((kBackInOut + 1.0) * -m + kBackInOut) + 2.0) / 2.0;
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return t;
}

}  // namespace engine
