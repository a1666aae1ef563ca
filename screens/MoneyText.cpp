#include "screens/MoneyText.h"

#include <array>
#include <cmath>

#include "engine/DateTime.h"
#include "engine/Format.h"
#include "engine/Numbers.h"

namespace {

constexpr std::array<std::string_view, 25> kUnits = {
    "", "K", "M", "B", "T", "A", "C", "D", "E", "F", "G", "H", "J",
    "L", "N", "P", "Q", "R", "S", "U", "V", "W", "X", "Y", "Z",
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

// `units` is the table of the notation; `further` the table it goes on with past its end.
std::string ShortMoney(double value, std::span<const std::string_view> units, std::span<const std::string_view> further) {
    if (std::isnan(value) || value < 0) return "0";
    if (value < 1000) return engine::FormatFixed(value, 0);
    if (std::isinf(value)) return "Infinity";
    double quotient = value;
    std::size_t index = 0;
    while (quotient >= 1000) {
        quotient /= 1000;
        ++index;
    }
    if (index < units.size()) return engine::FormatOptionalDecimals(quotient, 1) + std::string(units[index]);
    if (index < further.size()) return engine::FormatOptionalDecimals(quotient, 1) + std::string(further[index]);
    return PowerOfTenText(value);
}

}  // namespace

std::span<const std::string_view> MoneyText::HudUnits() { return std::span(kUnits).first(kHudUnitCount); }

std::span<const std::string_view> MoneyText::ExtendedUnits() { return kUnits; }

std::string MoneyText::HudShortMoney(double value) { return ShortMoney(value, HudUnits(), ExtendedUnits()); }

std::string StringExtensions::ShortMoney(double value) { return ::ShortMoney(value, Units(), Units()); }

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
