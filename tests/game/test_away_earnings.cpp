// Earnings while away, as numbers: the sum an absence pays and a floor's measured income per second.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/Json.h"
#include "game/AwayEarnings.h"

namespace {

TEST(AwaySum, ManagedFloorsEarnTheirRateForTheTimeAwayUpToTheirCap) {
    const std::vector<AwayFloor> floors = {
        {true, 2.0, 7200},    // managed
        {false, 50.0, 7200},  // no manager: earns nothing however well it sold
        {true, 0.5, 10800},   // managed, cap raised by an upgrade
    };
    struct Case {
        double away, expected;
    };
    for (const Case& c : std::vector<Case>{
             {3600, 2.0 * 3600 + 0.5 * 3600},
             {7200, 2.0 * 7200 + 0.5 * 7200},
             {9000, 2.0 * 7200 + 0.5 * 9000},    // the first floor is capped
             {86400, 2.0 * 7200 + 0.5 * 10800},  // both are
             {0, 0},
             {-3600, 0},  // the clock moved back
             {std::numeric_limits<double>::quiet_NaN(), 0},
         }) {
        SCOPED_TRACE(c.away);
        EXPECT_DOUBLE_EQ(AwaySum(floors, c.away), c.expected);
    }
    EXPECT_EQ(AwaySum(std::vector<AwayFloor>{{false, 9.0, 7200}}, 3600), 0.0);
}

TEST(FloorIncomeMeter, MeasuresIncomePerSecondOverTheRecentMinutesOnly) {
    FloorIncomeMeter meter;
    EXPECT_EQ(meter.IncomePerSecond(), 0.0);
    // A busy first minute, then three quiet ones at 1 per second; the meter keeps three minutes.
    meter.Add(6000);
    meter.Advance(60, 3);
    for (int minute = 0; minute < 3; ++minute) {
        for (int s = 0; s < 60; ++s) {
            meter.Add(1);
            meter.Advance(1, 3);
        }
    }
    EXPECT_EQ(meter.minutes.size(), 3u);
    EXPECT_DOUBLE_EQ(meter.IncomePerSecond(), 1.0);
    // Half a minute under way counts for what it is.
    for (int s = 0; s < 30; ++s) {
        meter.Add(4);
        meter.Advance(1, 3);
    }
    EXPECT_DOUBLE_EQ(meter.IncomePerSecond(), (180.0 + 120.0) / 210.0);
}

TEST(AwayRecord, ReadsWhatItWritesAndRefusesWhatIsNoRecord) {
    AwayRecord record;
    record.savedAtUtc = engine::DateTime::FromYMDHMS(2026, 3, 5, 10, 0, 0, engine::DateTimeKind::Utc).AddTicks(1234567);
    record.floors.resize(2);
    record.floors[0].minutes = {12.5, 30};
    record.floors[0].current = 3;
    record.floors[0].currentSeconds = 20;
    record.pending = {7200, 1520.5};
    const AwayRecord back = AwayRecord::Read(record.Write());
    EXPECT_EQ(back.savedAtUtc, record.savedAtUtc);
    ASSERT_EQ(back.floors.size(), 2u);
    EXPECT_EQ(back.floors[0].minutes, record.floors[0].minutes);
    EXPECT_EQ(back.floors[0].currentSeconds, 20);
    EXPECT_EQ(back.pending.amount, 1520.5);

    for (const char* bad : {"not json", "[]", R"({"savedAtUtc": "yesterday"})", R"({"pending": {"amount": -5}})",
                            R"({"floors": [{"minutes": [1e400]}]})", R"({"floors": [{"currentSeconds": 75}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AwayRecord::Read(bad), engine::JsonError);
    }
}

}  // namespace
