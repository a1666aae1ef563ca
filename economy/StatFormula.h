#pragma once
// The formula of a level stat past its last table point, compiled once.
//
// Names a formula may use:
//   level, lastLevel, lastValue   the level asked for, the last table point's level and value
//   pi, e, r2d, d2r               constants: π, Euler's number, 180/π and π/180
//   + - * / ^ (power), unary minus, parentheses, and the functions
//   sin cos tan asin acos atan atan2(y, x) abs floor ceil round min max exp ln log10 sqrt
//   pow(base, exponent)
//   lerp(a, b, t)      a + (b - a) * t, t not clamped
//   clamp(x, lo, hi)   x limited to [lo, hi] (lo wins when lo > hi)
//   clamp01(x)         clamp(x, 0, 1)
//   rand(min, max)     uniform in [min, max], both ends included, from the engine's seeded random
//   round(x)           nearest integer, halves away from zero
// Any other name is an error when the formula is compiled, so a typo cannot quietly read as 0.
//
// All formulas share one variable context (one evaluator for every level stat): evaluation sets the
// three level variables and then runs the compiled byte code. Main thread only.
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Expression;
}

namespace Kavo::EffectsSystem {

class StatFormula {
public:
    // Throws engine::ExpressionError naming the formula when it does not parse or uses an
    // unknown name.
    static std::shared_ptr<const StatFormula> Compile(std::string_view text);

    double Evaluate(double level, double lastLevel, double lastValue) const;
    const std::string& Text() const { return text_; }
    // False when the formula draws random numbers (rand): each evaluation then gives a new value
    // and moves the engine's random state on.
    bool Deterministic() const { return deterministic_; }

    ~StatFormula();
    StatFormula(const StatFormula&) = delete;
    StatFormula& operator=(const StatFormula&) = delete;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    explicit StatFormula(Key);

private:
    std::string text_;
    bool deterministic_ = true;
    std::unique_ptr<engine::Expression> expression_;
};

}  // namespace Kavo::EffectsSystem
