#include "screens/MoneyText.h"

#include <array>
#include <cmath>

#include "engine/DateTime.h"
#include "engine/Format.h"
#include "engine/Numbers.h"

namespace {

constexpr std::array<std::string_view, 25> kUnits = {
    "", "K", "M", "B", "T", "A", "C", "D", "E", "F", "G", "H", "J", "L", "N", "P", "Q", "R", "S", "U", "V", "W", "X", "Y", "Z",
};
constexpr std::size_t kHudUnitCount = 16;

// Mantissa and power of ten, the mantissa with at most one decimal and below 10 once rounded.
std::string PowerOfTenText(double value) {
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    double mantissa = value / std::pow(10.0, exponent);
    // log10 can land one off near exact powers; bring the mantissa back into [1, 10).
    if (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    } else if (mantissa < 1) {
        mantissa *= 10;
        --exponent;
    }
    std::string digits = engine::FormatOptionalDecimals(mantissa, 1);
    if (digits == "10") {
        digits = "1";
        ++exponent;
    }
    return digits + "e" + std::to_string(exponent);
}

// Past the longer table the suffixes go on with two lower-case letters, "aa" for 1000^25, "ab",
// ... "zz", which no single capital can be mistaken for.
constexpr std::size_t kTwoLetterCount = 26 * 26;

// One notation for both tables: `units` as far as it reaches, then the longer table's letters (so
// that a suffix means the same amount in every text), then the two-letter suffixes, then a power
// of ten.
std::string ShortMoney(double value, std::span<const std::string_view> units) {
    if (std::isnan(value) || value < 0) return "0";
    if (value < 1000) return engine::FormatFixed(value, 0);
    if (std::isinf(value)) return "Infinity";
    double quotient = value;
    std::size_t index = 0;
    while (quotient >= 1000) {
        quotient /= 1000;
        ++index;
    }
    const std::string amount = engine::FormatOptionalDecimals(quotient, 1);
    if (index < units.size()) return amount + std::string(units[index]);
    if (index < kUnits.size()) return amount + std::string(kUnits[index]);
    const std::size_t pair = index - kUnits.size();
    if (pair < kTwoLetterCount) {
        const char letters[] = {static_cast<char>('a' + pair / 26), static_cast<char>('a' + pair % 26), 0};
        return amount + letters;
    }
    return PowerOfTenText(value);
}

}  // namespace

std::span<const std::string_view> MoneyText::HudUnits() { return std::span(kUnits).first(kHudUnitCount); }

std::span<const std::string_view> MoneyText::ExtendedUnits() { return kUnits; }

std::string MoneyText::HudShortMoney(double value) { return ShortMoney(value, HudUnits()); }

std::string StringExtensions::ShortMoney(double value) { return ::ShortMoney(value, Units()); }

std::string StringExtensions::ToCommaSeparatedText(int value) { return engine::FormatN0(value); }

std::string StringExtensions::ToDottedTimerStringForSeconds(const engine::TimeSpan& tspan, bool shorten) {
    const engine::TimeSpan span = tspan.Ticks() < 0 ? engine::TimeSpan::Zero() : tspan;
    if (shorten && span.Hours() <= 0) return fmt::format("{:02}:{:02}", span.Minutes(), span.Seconds());
    return fmt::format("{}:{:02}:{:02}", span.Hours(), span.Minutes(), span.Seconds());
}

std::string StringExtensions::ToTimerStringForSeconds(float time) {
    if (!std::isfinite(time)) return "";
    double rest = time;
    std::string text;
    if (rest >= 3600) {
        const double hours = std::floor(rest / 3600);
        text += engine::FormatFixed(hours, 0) + (hours > 1 ? " Hrs" : " Hr");
        rest -= hours * 3600;
    }
    if (rest >= 60) {
        if (!text.empty()) text += ' ';
        const double minutes = std::floor(rest / 60);
        text += engine::FormatFixed(minutes, 0) + (minutes > 1 ? " Mins" : " Min");
        rest -= minutes * 60;
    }
    if (rest > 0) {
        if (!text.empty()) text += ' ';
        text += engine::FormatFixed(std::floor(rest), 0) + " Sec";
    }
    return text;
}
