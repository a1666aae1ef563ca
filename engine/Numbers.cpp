/*
 * Turns numbers into text and back without consulting the locale. The formatters reduce a finite
 * value to a sign, a digit string and a decimal scale, then lay the text out from those: the
 * shortest forms go through GeneralLayout, the rounded ones through RoundedDecimal and
 * SplitDecimal. NaN and the infinities are answered before that step, because they have no digits
 * to lay out. Parsing handles the sign and the special words itself and leaves the digits to
 * std::from_chars.
 */
#include "engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace engine {
namespace {

// A decimal read off a scientific text: value = 0.DIGITS x 10^scale (digits without leading zeros).
struct Decimal {
    bool negative = false;
    std::string digits;
    int scale = 0;
};

// Splits "-1.2345e+08" (std::to_chars scientific output) into its parts.
Decimal FromScientific(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.') d.digits.push_back(text[i]);
    }
    int exponent = 0;
    if (i < text.size()) {
        ++i;  // 'e'
        // std::from_chars accepts a minus sign but no plus, so the plus has to be skipped by hand.
        if (i < text.size() && text[i] == '+') ++i;
        std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    // The point moves from behind the first digit to in front of it, which adds one: "1.2345e+08"
    // becomes digits "12345" with scale 9.
    d.scale = exponent + 1;
    return d;
}

// The .NET general layout of the shortest round-trip digits: plain while the decimal point falls
// within max(digit count, precision) places and no more than three zeros follow the point.
std::string GeneralLayout(const Decimal& d, int precision) {
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    const int scale = d.scale;
    // For a double (precision 15), 1e14 has scale 15 and stays plain, while 1e15 has scale 16 and
    // becomes "1E+15". At the small end 0.0001 has scale -3 and stays plain, while 0.00001 has
    // scale -4 and becomes "1E-05".
    if (scale > std::max(n, precision) || scale < -3) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(d.digits, 1, std::string::npos);
        }
        const int exponent = scale - 1;
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(exponent);
        // The exponent takes at least two digits: "E-05", but "E+100".
        if (magnitude < 10) out.push_back('0');
        out += std::to_string(magnitude);
    } else if (scale <= 0) {
        out += "0.";
        // 0.0012 has digits "12" and scale -2, so two zeros follow the point.
        out.append(static_cast<std::size_t>(-scale), '0');
        out += d.digits;
    } else if (scale >= n) {
        out += d.digits;
        // 1200 has digits "12" and scale 4, so two zeros restore its magnitude.
        out.append(static_cast<std::size_t>(scale - n), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(scale));
        out.push_back('.');
        out.append(d.digits, static_cast<std::size_t>(scale), std::string::npos);
    }
    return out;
}

// Without a precision, to_chars gives the fewest digits that read back to the same T, so a float
// must arrive here as a float: 0.1f gives "0.1", but widened to double it would show its extra
// digits. Zero is handled apart to keep its sign.
template <class T>
std::string FormatShortest(T v, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    return GeneralLayout(FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer))), precision);
}

// |v| rounded half away from zero to `decimals` places, working on its 15 significant digits
// (the precision the custom and "n" formats read a double with). Returns digits with the scale
// of the rounded value; an empty digit string means zero.
Decimal RoundedDecimal(double v, int decimals) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    char buffer[64];
    // One digit before the point and 14 after it make the 15 significant digits. This also settles
    // near-halves: the double nearest 1.005 lies slightly below it but reads as 1.00500000000000,
    // so two decimals give 1.01.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::scientific, 14);
    Decimal full = FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    d.scale = full.scale;
    // The number of leading digits that survive: 123.456 with 2 decimals has scale 3, so 5 digits
    // stay and the 6 after them rounds the result up to 123.46.
    const long long keep = static_cast<long long>(full.scale) + decimals;
    // Here the value is below a tenth of the last kept place, so it cannot round up. At exactly
    // zero kept digits the first digit still decides: 0.5 with no decimals becomes 1.
    if (keep < 0) return Decimal{d.negative, {}, 0};
    if (keep >= static_cast<long long>(full.digits.size())) {
        d.digits = std::move(full.digits);
        return d;
    }
    d.digits = full.digits.substr(0, static_cast<std::size_t>(keep));
    if (full.digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = static_cast<int>(d.digits.size()) - 1;
        // The carry runs left through the nines. 9.99 with 1 decimal keeps "99", which turns into
        // "00", then gains a leading 1 and a higher scale, giving 10.
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.scale;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.scale = 0;
    return d;
}

// Integer part and `decimals` fraction digits of a rounded decimal (zero-padded).
void SplitDecimal(const Decimal& d, int decimals, std::string& whole, std::string& fraction) {
    whole.clear();
    fraction.clear();
    const int n = static_cast<int>(d.digits.size());
    if (d.digits.empty() || d.scale <= 0) {
        whole = "0";
    } else {
        for (int i = 0; i < d.scale; ++i) whole.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
    }
    // Fraction digit i sits at scale + i. A negative index is a zero between the point and the
    // first digit, and one past the end is padding: 0.05 has digits "5" and scale -1, so two
    // decimals give "05".
    for (int i = 0; i < decimals; ++i) {
        const int index = d.scale + i;
        fraction.push_back(!d.digits.empty() && index >= 0 && index < n ? d.digits[static_cast<std::size_t>(index)] : '0');
    }
}

// Returns null for a finite value, which tells the caller to go on and format digits.
const char* SpecialText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    return nullptr;
}

// Only `a` is lowered, so `b` must be given in lower case. Letters outside ASCII are compared as
// they are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// For a text std::from_chars found out of range: true when its magnitude is too large (rather
// than too small). The text is already known to be a well-formed decimal number.
bool IsOverflow(std::string_view text) {
    long long firstDigit = 0;  // decimal exponent of the first non-zero mantissa digit
    bool seenNonZero = false;
    bool seenPoint = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!seenNonZero && c != '0') seenNonZero = true;
        if (!seenPoint) {
            if (seenNonZero) ++integerDigits;
        } else if (!seenNonZero) {
            ++leadingFractionZeros;
        }
    }
    // "1234" gives 3 and "0.05" gives -2; leading zeros of the integer part were not counted.
    firstDigit = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size(); ++i) {
            // Growth stops once the exponent reaches a billion, so a very long exponent cannot
            // overflow; the remaining digits are passed over.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // An out-of-range value lies far from 1, so the sign of its decimal exponent is enough:
    // "1e400" is too large, "1e-400" too small.
    return firstDigit + exponent > 0;
}

// Takes the sign off first and applies it last, so "+5" is accepted and "-0" yields negative zero.
// On failure `out` keeps its old value.
template <class T>
bool ParseInvariant(std::string_view text, T& out) {
    if (text.empty()) return false;
    bool negative = false;
    std::string_view rest = text;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return false;
    if (EqualsIgnoreCase(rest, "nan")) {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    if (EqualsIgnoreCase(rest, "infinity")) {
        out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return true;
    }
    // from_chars would also take "inf", "nan(...)" and a second sign: only digits or a point may start.
    if (!((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.')) return false;
    T value{};
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // The whole text must be consumed, which rejects "1,5" and "12 ". This holds for out-of-range
    // numbers too, so IsOverflow sees a well-formed one.
    if (result.ptr != rest.data() + rest.size()) return false;
    if (result.ec == std::errc::result_out_of_range) {
        value = IsOverflow(rest) ? std::numeric_limits<T>::infinity() : T(0);
    } else if (result.ec != std::errc()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

// The 15 sets where exponent form starts, not how many digits are written: 0.1 + 0.2 still gives
// "0.30000000000000004".
std::string FormatDouble(double v) { return FormatShortest(v, 15); }

std::string FormatFloat(float v) { return FormatShortest(v, 7); }

bool ParseDouble(std::string_view text, double& out) { return ParseInvariant(text, out); }

// Reads straight into a float; going through a double could round twice.
bool ParseFloat(std::string_view text, float& out) { return ParseInvariant(text, out); }

std::optional<double> TryParseDouble(std::string_view text) {
    double value = 0;
    if (!ParseDouble(text, value)) return std::nullopt;
    return value;
}

std::optional<float> TryParseFloat(std::string_view text) {
    float value = 0;
    if (!ParseFloat(text, value)) return std::nullopt;
    return value;
}

std::string FormatFixed(double v, int decimals) {
    if (const char* special = SpecialText(v)) return special;
    if (decimals < 0) decimals = 0;
    const Decimal d = RoundedDecimal(v, decimals);
    std::string whole, fraction;
    SplitDecimal(d, decimals, whole, fraction);
    std::string out;
    // Empty digits mean the value rounded to zero, so -0.004 with 2 decimals gives "0.00".
    if (d.negative && !d.digits.empty()) out.push_back('-');
    out += whole;
    if (decimals > 0) {
        out.push_back('.');
        out += fraction;
    }
    return out;
}

std::string FormatOptionalDecimals(double v, int maxDecimals) {
    if (const char* special = SpecialText(v)) return special;
    if (maxDecimals < 0) maxDecimals = 0;
    const Decimal d = RoundedDecimal(v, maxDecimals);
    std::string whole, fraction;
    SplitDecimal(d, maxDecimals, whole, fraction);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    out += whole;
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return out;
}

std::string FormatN0(double v) {
    if (const char* special = SpecialText(v)) return special;
    const Decimal d = RoundedDecimal(v, 0);
    std::string whole, fraction;
    SplitDecimal(d, 0, whole, fraction);
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    const std::size_t n = whole.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits left form full groups of three: in "1234567" before
        // the 2 (six left) and the 5 (three left).
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(whole[i]);
    }
    return out;
}

std::string FormatInt(long long v) {
    // A long long needs at most 20 characters with its sign, so the conversion cannot run out of
    // room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace engine
