/*
 * Turns tick counts into calendar fields, text and a packed 64-bit form, and back again. ToCivil
 * and FromYMDHMS are inverses that carry the calendar arithmetic: the date accessors and
 * formatters go through the first, the parsers through the second by way of Make. A DateTime built
 * from ticks passes CheckTicks, so the other methods can rely on ticks between 0 and MaxTicks and
 * on plain division rounding down. Conversions that involve local time ask Clock for its offset at
 * the moment of the call, so their results depend on that offset as well as on the value.
 */
#include "engine/DateTime.h"

#include "engine/Clock.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace engine {
namespace {

// Each longer cycle includes its leap days: 1461 is 4 * 365 + 1, 36524 is 25 * 1461 less the
// century's missing leap day, and 146097 is 4 * 36524 plus the one that every fourth century
// keeps.
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kDaysPer100Years = 36524;
constexpr std::int64_t kDaysPer4Years = 1461;
constexpr std::int64_t kDaysPerYear = 365;

constexpr std::uint64_t kKindUtc = 0x4000000000000000ull;
constexpr std::uint64_t kKindLocal = 0x8000000000000000ull;
constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
// Local times near year 1 can fall below zero UTC ticks; they are stored wrapped below this ceiling.
constexpr std::int64_t kTicksCeiling = 0x4000000000000000ll;

// Days before each month, counted from zero. Entry m less entry m - 1 is the length of month m,
// and the thirteenth entry, the length of the year, ends the month search in ToCivil.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

void CheckTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) throw std::out_of_range("date and time outside years 1 to 9999");
}

// NaN is singled out first because the range test would otherwise report it as an overflow.
// Infinities do fail that test, which has to come before the cast: converting a double that does
// not fit an int64 is undefined.
TimeSpan FromUnits(double value, double ticksPerUnit) {
    if (std::isnan(value)) throw std::invalid_argument("a time span cannot be NaN");
    const double ticks = std::round(value * ticksPerUnit);
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!(ticks < 9223372036854775808.0 && ticks >= -9223372036854775808.0)) {
        throw std::overflow_error("time span too long");
    }
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

// Year, month, day and day of year of a tick count (the 400/100/4/1-year cycle walk).
struct Civil {
    int year, month, day, dayOfYear;
};

Civil ToCivil(std::int64_t ticks) {
    std::int64_t n = ticks / TimeSpan::TicksPerDay;
    const std::int64_t y400 = n / kDaysPer400Years;
    n -= y400 * kDaysPer400Years;
    std::int64_t y100 = n / kDaysPer100Years;
    // The last day of a 400-year cycle is day 146096, and 146096 / 36524 gives 4, a century the
    // cycle does not have. Held at 3, it goes on as day 36524 of the fourth century and comes out
    // as December 31 of year 400.
    if (y100 == 4) y100 = 3;
    n -= y100 * kDaysPer100Years;
    const std::int64_t y4 = n / kDaysPer4Years;
    n -= y4 * kDaysPer4Years;
    std::int64_t y1 = n / kDaysPerYear;
    // The same for the last day of a leap year: day 1460 of a four-year cycle divides to 4 but
    // belongs to the fourth year, as its day 365 counted from zero.
    if (y1 == 4) y1 = 3;
    n -= y1 * kDaysPerYear;
    Civil c{};
    c.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    c.dayOfYear = static_cast<int>(n) + 1;
    // The fourth year of a cycle is leap, except in a century's last cycle (y4 == 24), where only
    // the fourth century's year counts: 2000 is leap, 1900 is not.
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int* days = leap ? kDaysToMonth366 : kDaysToMonth365;
    // n counts from zero here. With n = 59 a common year stops at m = 3, day 1, and a leap year at
    // m = 2, day 29.
    int m = 1;
    while (n >= days[m]) ++m;
    c.month = m;
    c.day = static_cast<int>(n - days[m - 1]) + 1;
    return c;
}

// Takes exactly `count` ASCII digits, so signs and spaces are refused. `out` is written only on
// success.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

// Lets well-formed text naming an impossible date, such as February 30, end as an empty result
// instead of an exception.
std::optional<DateTime> Make(int y, int mo, int d, int h, int mi, int s, std::int64_t fractionTicks, DateTimeKind kind) {
    try {
        return DateTime::FromYMDHMS(y, mo, d, h, mi, s, kind).AddTicks(fractionTicks);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) { return FromUnits(seconds, static_cast<double>(TicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return FromUnits(ms, static_cast<double>(TicksPerMillisecond)); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return FromUnits(minutes, static_cast<double>(TicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double hours) { return FromUnits(hours, static_cast<double>(TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double days) { return FromUnits(days, static_cast<double>(TicksPerDay)); }

// The days and the fraction appear only when they are not zero. For -15,000,000 ticks the
// magnitude splits into 1 second and 5,000,000 ticks, giving "-00:00:01.5000000"; the seven-digit
// padding keeps the fraction's leading zeros.
std::string TimeSpan::ToString() const {
    const bool negative = ticks < 0;
    // Magnitude as unsigned so that the most negative span has one too.
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const std::uint64_t days = m / TicksPerDay;
    const auto hours = static_cast<unsigned>(m / TicksPerHour % 24);
    const auto minutes = static_cast<unsigned>(m / TicksPerMinute % 60);
    const auto seconds = static_cast<unsigned>(m / TicksPerSecond % 60);
    const auto fraction = static_cast<unsigned>(m % TicksPerSecond);
    char buffer[64];
    int n = 0;
    if (negative) buffer[n++] = '-';
    if (days > 0) n += std::snprintf(buffer + n, sizeof buffer - n, "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(buffer + n, sizeof buffer - n, "%02u:%02u:%02u", hours, minutes, seconds);
    if (fraction > 0) std::snprintf(buffer + n, sizeof buffer - n, ".%07u", fraction);
    return buffer;
}

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) { CheckTicks(ticks); }

bool DateTime::IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DateTime::DaysInMonth(int year, int month) {
    // Must come before the lookup, as the month indexes the table directly.
    if (month < 1 || month > 12) throw std::out_of_range("month outside 1 to 12");
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

DateTime DateTime::FromYMDHMS(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) {
    if (year < 1 || year > 9999) throw std::out_of_range("year outside 1 to 9999");
    if (month < 1 || month > 12) throw std::out_of_range("month outside 1 to 12");
    if (day < 1 || day > DaysInMonth(year, month)) throw std::out_of_range("day outside its month");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw std::out_of_range("time of day outside 00:00:00 to 23:59:59");
    }
    const std::int64_t y = year - 1;
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // Whole days before this date: 365 for each past year, plus the leap days among them, plus the
    // days already gone in this year. For 1970-01-01, y is 1969 and the sum is 718685 + 492 - 19 +
    // 4 = 719162 days, which times TicksPerDay is UnixEpochTicks.
    const std::int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    return DateTime(
        n * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond,
        kind);
}

DateTime DateTime::FromUnixSeconds(double seconds) { return DateTime(UnixEpochTicks, DateTimeKind::Utc).AddSeconds(seconds); }

int DateTime::Year() const { return ToCivil(ticks_).year; }
int DateTime::Month() const { return ToCivil(ticks_).month; }
int DateTime::Day() const { return ToCivil(ticks_).day; }
int DateTime::DayOfYear() const { return ToCivil(ticks_).dayOfYear; }
DayOfWeek DateTime::GetDayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }

// The subtraction is exact, but a double holds 53 significant bits, so more than about 28 years
// from 1970 single ticks can be lost.
double DateTime::ToUnixSeconds() const { return static_cast<double>(ticks_ - UnixEpochTicks) / TimeSpan::TicksPerSecond; }

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // Compares against the room left on either side rather than adding first, so that a huge
    // argument cannot overflow the sum.
    if (ticks > MaxTicks - ticks_ || ticks < -ticks_) throw std::out_of_range("date and time outside years 1 to 9999");
    return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::Add(TimeSpan span) const { return AddTicks(span.ticks); }

// A span too long for 64 bits is reported like any other result outside the calendar. NaN still
// surfaces as std::invalid_argument.
DateTime DateTime::AddSeconds(double seconds) const {
    try {
        return Add(TimeSpan::FromSeconds(seconds));
    } catch (const std::overflow_error&) {
        throw std::out_of_range("date and time outside years 1 to 9999");
    }
}
DateTime DateTime::AddMinutes(double minutes) const { return AddSeconds(minutes * 60); }
DateTime DateTime::AddHours(double hours) const { return AddSeconds(hours * 3600); }
DateTime DateTime::AddDays(double days) const { return AddSeconds(days * 86400); }

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // The sum may fall outside the calendar, which the constructor would refuse, hence the clamp
    // below. A clamped time no longer converts back to the instant it came from.
    const std::int64_t t = ticks_ + Clock::LocalOffset().ticks;
    // Clamped at the calendar's ends rather than failing, as the platform does.
    return DateTime(t < 0 ? 0 : (t > MaxTicks ? MaxTicks : t), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    const std::int64_t t = ticks_ - Clock::LocalOffset().ticks;
    return DateTime(t < 0 ? 0 : (t > MaxTicks ? MaxTicks : t), DateTimeKind::Utc);
}

std::int64_t DateTime::ToBinary() const {
    switch (kind_) {
        case DateTimeKind::Utc: return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks_) | kKindUtc);
        case DateTimeKind::Local: {
            std::int64_t stored = ticks_ - Clock::LocalOffset().ticks;
            // One hour before year 1 is stored as 2^62 - 36,000,000,000. That keeps bit 62 clear,
            // leaving the local flag as the only bit above the ticks.
            if (stored < 0) stored += kTicksCeiling;
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(stored) | kKindLocal);
        }
        case DateTimeKind::Unspecified: break;
    }
    return ticks_;
}

DateTime DateTime::FromBinary(std::int64_t data) {
    const auto bits = static_cast<std::uint64_t>(data);
    auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    // The local bit is tested first, so a value with both top bits set reads as local.
    if (bits & kKindLocal) {
        // Undoes the wrap made by ToBinary. MaxTicks lies far below the ceiling, so a value within
        // a day of it can only be a wrapped negative one. Nothing is clamped here: if the current
        // offset does not bring the sum into the calendar, the constructor throws.
        if (ticks > kTicksCeiling - TimeSpan::TicksPerDay) ticks -= kTicksCeiling;
        ticks += Clock::LocalOffset().ticks;
        return DateTime(ticks, DateTimeKind::Local);
    }
    return DateTime(ticks, (bits & kKindUtc) ? DateTimeKind::Utc : DateTimeKind::Unspecified);
}

// An unspecified time is written as it stands, as though it were UTC. Fractions of a second are
// dropped.
std::string DateTime::ToIso8601() const {
    const DateTime u = kind_ == DateTimeKind::Local ? ToUniversalTime() : *this;
    const Civil c = ToCivil(u.ticks_);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, u.Hour(), u.Minute(), u.Second());
    return buffer;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
    int y, mo, d, h, mi, s;
    // The length test comes first, which makes the fixed positions read here, and text[19] after
    // them, valid.
    if (text.size() < 20 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) ||
        text[16] != ':' || !Digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    std::size_t i = 19;
    std::int64_t fraction = 0;
    if (text[i] == '.') {
        ++i;
        std::size_t count = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++count) {
            // Digits past the seventh are counted but not added, so a long run cannot overflow
            // before it is rejected below. Shorter fractions are scaled up to ticks: ".25" gives
            // 25, then five more factors of ten make 2,500,000.
            if (count < 7) fraction = fraction * 10 + (text[i] - '0');
        }
        if (count == 0 || count > 7) return std::nullopt;
        for (; count < 7; ++count) fraction *= 10;
    }
    // The Z has to be the last character. Checking the length first also keeps text[i] from being
    // read past the end when the Z is absent.
    if (i + 1 != text.size() || text[i] != 'Z') return std::nullopt;
    return Make(y, mo, d, h, mi, s, fraction, DateTimeKind::Utc);
}

std::string DateTime::FormatDate() const {
    const Civil c = ToCivil(ticks_);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

// Neither the kind nor the fraction is written, so ParseInvariant gets the kind from its caller
// and restores whole seconds only.
std::string DateTime::ToString() const {
    const Civil c = ToCivil(ticks_);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, Hour(), Minute(), Second());
    return buffer;
}

std::optional<DateTime> DateTime::ParseInvariant(std::string_view text, DateTimeKind kind) {
    int y, mo, d, h, mi, s;
    if (text.size() != 19 || !Digits(text, 0, 2, mo) || text[2] != '/' || !Digits(text, 3, 2, d) || text[5] != '/' ||
        !Digits(text, 6, 4, y) || text[10] != ' ' || !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) ||
        text[16] != ':' || !Digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    return Make(y, mo, d, h, mi, s, 0, kind);
}

}  // namespace engine
