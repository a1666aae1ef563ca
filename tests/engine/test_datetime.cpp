/*
 * Pins down the tick arithmetic of DateTime and TimeSpan, their text and packed binary forms, and
 * the replaceable Clock. Calendar results are checked against known tick counts and by walking
 * through five centuries of days. Conversions between local time and UTC read the offset held by
 * Clock, which is shared by the whole process. Tests that set it therefore use the LocalClock
 * fixture, and set the offset before converting anything.
 */
#include "engine/Clock.h"
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

using namespace engine;

namespace {

// Every test here that touches local time fixes the offset, and leaves the clock as it found it.
class LocalClock : public ::testing::Test {
protected:
    // gtest runs TearDown even after a fatal assertion, so an injected source or offset cannot
    // leak into the next test.
    void TearDown() override { Clock::Reset(); }
};

// In the packed form bit 62 marks a UTC time and the bits below it hold the ticks, so kUtcBit - 1
// doubles as the mask for them.
constexpr std::int64_t kUtcBit = std::int64_t{1} << 62;

}  // namespace

TEST(DateTime, CalendarMatchesKnownTicksAndWalksEveryDay) {
    EXPECT_EQ(DateTime::FromYMDHMS(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime::FromYMDHMS(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // 2000-01-01 is 730119 days after 0001-01-01, and a day has 864000000000 ticks.
    EXPECT_EQ(DateTime::FromYMDHMS(2000, 1, 1).Ticks(), 630822816000000000);
    // The last whole second plus one second less a tick is the largest value a DateTime can hold.
    EXPECT_EQ(DateTime::FromYMDHMS(9999, 12, 31, 23, 59, 59).Ticks() + TimeSpan::TicksPerSecond - 1, DateTime::MaxTicks);

    // Walk day by day across leap rules (1600 and 2000 leap, 1700/1800/1900/2100 not).
    DateTime d = DateTime::FromYMDHMS(1599, 12, 31);
    int expectedDayOfYear = 365;
    // 189800 days are a little under 520 years, so the walk ends in 2119, past the century years
    // 1700 to 2100.
    for (int i = 0; i < 365 * 520; ++i) {
        const DateTime next = d.AddDays(1);
        ASSERT_EQ(next - d, TimeSpan(1, 0, 0, 0));
        const int year = next.Year(), month = next.Month(), day = next.Day();
        ASSERT_EQ(DateTime::FromYMDHMS(year, month, day), next) << year << "-" << month << "-" << day;
        // Counted independently of DayOfYear: back to 1 when the year changes, otherwise one more
        // than the day before. It starts at 365 because 1599 is not a leap year.
        expectedDayOfYear = year != d.Year() ? 1 : expectedDayOfYear + 1;
        ASSERT_EQ(next.DayOfYear(), expectedDayOfYear) << next.FormatDate();
        if (year != d.Year()) {
            ASSERT_EQ(d.DayOfYear(), DateTime::IsLeapYear(d.Year()) ? 366 : 365) << d.FormatDate();
        }
        d = next;
    }

    EXPECT_EQ(DateTime::FromYMDHMS(2024, 1, 1).GetDayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime::FromYMDHMS(1970, 1, 1).GetDayOfWeek(), DayOfWeek::Thursday);
    // 1234567 ticks are 0.1234567 s, so Millisecond must cut to 123, and the remaining 4567 ticks
    // show up only in TimeOfDay.
    const DateTime t = DateTime::FromYMDHMS(2024, 2, 29, 13, 45, 7, DateTimeKind::Utc).AddTicks(1234567);
    EXPECT_EQ(t.Hour(), 13);
    EXPECT_EQ(t.Minute(), 45);
    EXPECT_EQ(t.Second(), 7);
    EXPECT_EQ(t.Millisecond(), 123);
    // The left side is Utc and the right side has no kind given, so equality compares the ticks
    // and ignores the kind. That is why Kind needs its own check.
    EXPECT_EQ(t.Date(), DateTime::FromYMDHMS(2024, 2, 29));
    EXPECT_EQ(t.Date().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(t.TimeOfDay(), TimeSpan(0, 13, 45, 7) + TimeSpan(1234567));
}

TEST(DateTime, ImpossibleDatesAndOverflowsThrow) {
    EXPECT_NO_THROW(DateTime::FromYMDHMS(2000, 2, 29));
    const int bad[][6] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
                          {2024, 4, 31, 0, 0, 0}, {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0},
                          {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, -1}};
    for (const auto& b : bad) {
        EXPECT_THROW(DateTime::FromYMDHMS(b[0], b[1], b[2], b[3], b[4], b[5]), std::out_of_range)
            << b[0] << "-" << b[1] << "-" << b[2] << " " << b[3] << ":" << b[4] << ":" << b[5];
    }
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime::FromYMDHMS(9999, 12, 31).AddDays(1), std::out_of_range);
    EXPECT_THROW(DateTime().AddSeconds(-1), std::out_of_range);
    // The exception type depends on where the failure arises: AddSeconds reports a result it
    // cannot hold as out_of_range, while the TimeSpan factories use invalid_argument for NaN and
    // overflow_error for a span too large.
    EXPECT_THROW(DateTime().AddSeconds(1e300), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), std::invalid_argument);
    EXPECT_THROW(TimeSpan::FromDays(1e20), std::overflow_error);
}

TEST(DateTime, TimeSpanComponentsTruncateTowardZero) {
    const struct {
        double seconds;
        int days, hours, minutes, secs, ms;
        const char* text;
    } cases[] = {
        {93784.5, 1, 2, 3, 4, 500, "1.02:03:04.5000000"}, {-90, 0, 0, -1, -30, 0, "-00:01:30"},
        {59.9999, 0, 0, 0, 59, 999, "00:00:59.9999000"},  {0, 0, 0, 0, 0, 0, "00:00:00"},
        {86400 * 3 - 1, 2, 23, 59, 59, 0, "2.23:59:59"},  {-86400.25, -1, 0, 0, 0, -250, "-1.00:00:00.2500000"},
    };
    for (const auto& c : cases) {
        // 93784.5 s is 86400 + 7200 + 180 + 4.5, hence 1 day, 2 h, 3 min, 4 s and 500 ms. For a
        // negative span the parts carry the sign themselves: -90 s is -1 min and -30 s, not -2 min
        // and +30 s.
        const TimeSpan s = TimeSpan::FromSeconds(c.seconds);
        EXPECT_EQ(s.Days(), c.days) << c.text;
        EXPECT_EQ(s.Hours(), c.hours) << c.text;
        EXPECT_EQ(s.Minutes(), c.minutes) << c.text;
        EXPECT_EQ(s.Seconds(), c.secs) << c.text;
        EXPECT_EQ(s.Milliseconds(), c.ms) << c.text;
        EXPECT_DOUBLE_EQ(s.TotalSeconds(), c.seconds) << c.text;
        // Days appear in the text only when they are not zero, and a fraction, when there is one,
        // is written with seven digits.
        EXPECT_EQ(s.ToString(), c.text);
    }
    EXPECT_EQ(TimeSpan::FromSeconds(1.5e-7).Ticks(), 2);  // nearest tick
    EXPECT_EQ(TimeSpan::FromMilliseconds(-0.04).Ticks(), -400);
    EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).TotalDays(), 1.5);
    EXPECT_LT(TimeSpan::FromSeconds(-1), TimeSpan::Zero());
    EXPECT_EQ(TimeSpan::FromMinutes(2) - TimeSpan::FromSeconds(30), TimeSpan::FromSeconds(90));
    // The smallest 64-bit value has no positive counterpart, so formatting cannot simply negate it
    // and print the result.
    EXPECT_EQ(TimeSpan::FromTicks(std::numeric_limits<std::int64_t>::min()).ToString().substr(0, 9), "-10675199");
}

TEST_F(LocalClock, PackedBinaryFormMarksKindsAndStoresLocalTimesAsUtc) {
    Clock::SetLocalOffset(TimeSpan(0, 2, 0, 0));
    const DateTime utc = DateTime::FromYMDHMS(2024, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToBinary(), utc.Ticks() | kUtcBit);
    EXPECT_EQ(DateTime::FromBinary(utc.ToBinary()).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::FromBinary(utc.ToBinary()), utc);

    const DateTime plain = DateTime::FromYMDHMS(2024, 1, 1, 12, 0, 0);
    EXPECT_EQ(plain.ToBinary(), plain.Ticks());
    EXPECT_EQ(DateTime::FromBinary(plain.ToBinary()).Kind(), DateTimeKind::Unspecified);

    // 14:00 local at +02:00 is 12:00 UTC: the low bits hold the UTC instant, bit 63 the kind.
    const DateTime local = DateTime::FromYMDHMS(2024, 6, 1, 14, 0, 0, DateTimeKind::Local);
    const std::int64_t packed = local.ToBinary();
    // Bit 63 is the sign bit, so a packed local time is a negative number.
    EXPECT_LT(packed, 0);
    EXPECT_EQ(packed & (kUtcBit - 1), DateTime::FromYMDHMS(2024, 6, 1, 12, 0, 0).Ticks());
    const DateTime back = DateTime::FromBinary(packed);
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back, local);

    // Read in another time zone it is the same instant, shown in that zone's local time.
    Clock::SetLocalOffset(-TimeSpan(0, 5, 0, 0));
    const DateTime elsewhere = DateTime::FromBinary(packed);
    EXPECT_EQ(elsewhere.Hour(), 7);
    EXPECT_EQ(elsewhere.ToUniversalTime(), DateTime::FromYMDHMS(2024, 6, 1, 12, 0, 0));

    // A local time earlier than the offset after year 1 wraps below the ceiling and comes back.
    Clock::SetLocalOffset(TimeSpan(0, 1, 0, 0));
    // One minute past midnight less the one-hour offset is -59 minutes, which is no valid tick
    // count. Unpacking has to recognise the wrapped value and add the offset back.
    const DateTime early(TimeSpan::TicksPerMinute, DateTimeKind::Local);
    EXPECT_EQ(DateTime::FromBinary(early.ToBinary()), early);

    // 2^62 - 1 is about 4.6e18, above the largest tick count of about 3.2e18. No kind bit is set,
    // so the ticks themselves are what gets refused.
    EXPECT_THROW(DateTime::FromBinary(kUtcBit - 1), std::out_of_range);
}

TEST_F(LocalClock, IsoAndInvariantTextsRoundTrip) {
    Clock::SetLocalOffset(TimeSpan(0, 3, 0, 0));
    const DateTime utc = DateTime::FromYMDHMS(2024, 3, 9, 7, 5, 3, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToIso8601(), "2024-03-09T07:05:03Z");
    EXPECT_EQ(utc.ToLocalTime().ToIso8601(), "2024-03-09T07:05:03Z") << "a local time is written as its UTC instant";
    EXPECT_EQ(utc.FormatDate(), "2024-03-09");
    const auto parsed = DateTime::ParseIso8601("2024-03-09T07:05:03Z");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, utc);
    EXPECT_EQ(parsed->Kind(), DateTimeKind::Utc);
    // A quarter of a second is 2500000 ticks. The fraction may have up to seven digits, one tick
    // being the smallest step; the list below refuses a bare dot and an eighth digit.
    EXPECT_EQ(DateTime::ParseIso8601("2024-03-09T07:05:03.25Z")->Ticks(), utc.Ticks() + 2500000);
    for (const char* bad :
         {"", "2024-03-09 07:05:03Z", "2024-03-09T07:05:03", "2024-02-30T00:00:00Z", "2024-03-09T24:00:00Z", "2024-3-09T07:05:03Z",
          "2024-03-09T07:05:03.Z", "2024-03-09T07:05:03.12345678Z", "2024-03-09T07:05:03Zx", "+024-03-09T07:05:03Z"}) {
        EXPECT_FALSE(DateTime::ParseIso8601(bad)) << bad;
    }

    EXPECT_EQ(utc.ToString(), "03/09/2024 07:05:03");
    const auto invariant = DateTime::ParseInvariant("03/09/2024 07:05:03");
    ASSERT_TRUE(invariant);
    EXPECT_EQ(invariant->Ticks(), utc.Ticks());
    // The invariant text carries no zone: its digits are taken as local time without shifting
    // them, so the ticks match although the offset is three hours.
    EXPECT_EQ(invariant->Kind(), DateTimeKind::Local);
    EXPECT_FALSE(DateTime::ParseInvariant("13/09/2024 07:05:03"));
    EXPECT_FALSE(DateTime::ParseInvariant("2024-03-09T07:05:03Z"));
}

TEST_F(LocalClock, InjectedSourceAndOffsetDecideNow) {
    const DateTime fixed = DateTime::FromYMDHMS(2030, 5, 6, 22, 30, 0, DateTimeKind::Unspecified);
    Clock::SetSource([fixed] { return fixed; });
    Clock::SetLocalOffset(TimeSpan(0, 2, 0, 0));
    // The source returns a time of unspecified kind; UtcNow keeps its ticks and labels them Utc.
    EXPECT_EQ(Clock::UtcNow(), fixed);
    EXPECT_EQ(Clock::UtcNow().Kind(), DateTimeKind::Utc);
    const DateTime now = Clock::Now();
    EXPECT_EQ(now.Kind(), DateTimeKind::Local);
    // 22:30 plus the two-hour offset crosses midnight, so the date must move on as well.
    EXPECT_EQ(now, DateTime::FromYMDHMS(2030, 5, 7, 0, 30, 0));
    EXPECT_EQ(now.ToUniversalTime(), fixed);
    EXPECT_EQ((Clock::UtcNow().AddSeconds(90) - Clock::UtcNow()).TotalSeconds(), 90.0);

    // The injected source has to go before the comparison with the system clock. The two seconds
    // of tolerance cover time() cutting to whole seconds and the gap between the two readings.
    Clock::Reset();
    const double systemSeconds = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(Clock::UtcNow().ToUnixSeconds(), systemSeconds, 2.0);
    EXPECT_EQ(DateTime::FromUnixSeconds(0), DateTime::FromYMDHMS(1970, 1, 1));
}
