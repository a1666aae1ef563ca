#pragma once
// Double-precision helpers shared by the SDK and the game.

namespace kavo {

struct KavoMath {
    // (end - start) * t + start. t is not clamped: values outside 0..1 extrapolate.
    static constexpr double Lerp(double start, double end, double t) { return (end - start) * t + start; }
};

}  // namespace kavo
