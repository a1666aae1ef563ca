#pragma once
// Invariant number texts: stored and sent numbers never depend on the device's regional settings.
// The shapes are those of the .NET invariant culture, because saved games and designer data were
// written in them:
//  - FormatDouble / FormatFloat: the shortest text that reads back to the same value, plain
//    decimal for ordinary magnitudes and "1E+21" / "1.5E-07" exponent form for very large or small
//    ones; "-0", "NaN", "Infinity", "-Infinity" for the special values.
//  - FormatFixed ("0", "0.00"), FormatOptionalDecimals ("0.#", "0.##"), FormatN0 ("n0"): rounded
//    half away from zero on the value's 15 significant digits, as those formats do.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string FormatDouble(double v);
std::string FormatFloat(float v);

// Reads both forms FormatDouble writes, plus lower-case "e", a leading "+" or "-", and the words
// "NaN" and "Infinity" (any letter case). Anything else fails: empty text, spaces, thousands
// separators, trailing characters, hexadecimal. Magnitudes beyond the type's range read as
// infinity, those below its smallest value as zero.
bool ParseDouble(std::string_view text, double& out);
bool ParseFloat(std::string_view text, float& out);
std::optional<double> TryParseDouble(std::string_view text);
std::optional<float> TryParseFloat(std::string_view text);

// Exactly `decimals` digits after the point (none and no point for 0). A result that rounds to
// zero is written without a sign.
std::string FormatFixed(double v, int decimals);
// At most `maxDecimals` digits after the point, trailing zeros and a bare point dropped; never "-0".
std::string FormatOptionalDecimals(double v, int maxDecimals);
// Whole number with "," between groups of three digits: "1,234,568", "-1,234".
std::string FormatN0(double v);

std::string FormatInt(long long v);

}  // namespace engine
