#pragma once
// Dates and durations counted in 100-nanosecond ticks, as the platform's saved forms use them:
// a DateTime counts ticks since 0001-01-01T00:00:00 and carries a kind (UTC, local, unspecified);
// a TimeSpan is a signed number of ticks. Calendar is the proleptic Gregorian one, years 1..9999.
// Conversions between UTC and local time use Clock's local offset (engine/Clock.h).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

struct TimeSpan {
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    std::int64_t ticks = 0;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t t) : ticks(t) {}
    constexpr TimeSpan(int days, int hours, int minutes, int seconds)
        : ticks(days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond) {}

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static constexpr TimeSpan FromTicks(std::int64_t t) { return TimeSpan(t); }
    // Rounded to the nearest tick. Throws std::invalid_argument for NaN and std::overflow_error
    // beyond the 64-bit tick range.
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromDays(double days);

    constexpr std::int64_t Ticks() const { return ticks; }
    // Components, truncated toward zero; a negative span has negative components.
    constexpr int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks / TicksPerMillisecond % 1000); }
    constexpr double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }

    constexpr TimeSpan operator-() const { return TimeSpan(-ticks); }
    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks + o.ticks); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks - o.ticks); }
    constexpr TimeSpan& operator+=(TimeSpan o) {
        ticks += o.ticks;
        return *this;
    }
    constexpr TimeSpan& operator-=(TimeSpan o) {
        ticks -= o.ticks;
        return *this;
    }
    constexpr auto operator<=>(const TimeSpan&) const = default;
    constexpr bool operator==(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]", the constant form ("1.02:03:04.5000000", "00:00:30").
    std::string ToString() const;
};

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999
    // Ticks of 1970-01-01T00:00:00.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    // Throws std::out_of_range outside [0, MaxTicks].
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);

    // Throws std::out_of_range for a date or time that does not exist.
    static DateTime FromYMDHMS(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime FromUnixSeconds(double seconds);  // UTC
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int DayOfYear() const;
    DayOfWeek GetDayOfWeek() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }
    // Midnight of the same day, same kind.
    DateTime Date() const;
    double ToUnixSeconds() const;

    // Each throws std::out_of_range when the result leaves years 1..9999.
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;

    // Local and UTC views of the same instant; an unspecified time counts as UTC for ToLocalTime
    // and as local for ToUniversalTime (the platform's rule).
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;
    DateTime WithKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }

    // The packed 64-bit form: low 62 bits ticks, kind in the top two bits. UTC sets bit 62 over the
    // ticks; local sets bit 63 over the same instant in UTC ticks (so stored local times are
    // negative numbers and mean the same instant in any time zone); unspecified is the bare ticks.
    std::int64_t ToBinary() const;
    // Reads the packed form back (a local one converted to the current local time). Throws
    // std::out_of_range for ticks beyond the calendar.
    static DateTime FromBinary(std::int64_t data);

    // "yyyy-MM-ddTHH:mm:ssZ" of the instant in UTC (a local time is converted first).
    std::string ToIso8601() const;
    // Reads "yyyy-MM-ddTHH:mm:ss[.fffffff]Z" into a UTC time; nothing for any other text.
    static std::optional<DateTime> ParseIso8601(std::string_view text);
    // "yyyy-MM-dd".
    std::string FormatDate() const;
    // The invariant culture's default text "MM/dd/yyyy HH:mm:ss", and its reading (kind as given).
    std::string ToString() const;
    static std::optional<DateTime> ParseInvariant(std::string_view text, DateTimeKind kind = DateTimeKind::Local);

    // Instants compare by ticks alone, whatever their kinds (the platform's rule).
    friend constexpr bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
    friend constexpr auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }
    friend DateTime operator+(const DateTime& d, TimeSpan s) { return d.Add(s); }
    friend DateTime operator-(const DateTime& d, TimeSpan s) { return d.Add(-s); }
    friend constexpr TimeSpan operator-(const DateTime& a, const DateTime& b) { return TimeSpan(a.ticks_ - b.ticks_); }

private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace engine
