// Short money, thousands-separated integers and timer texts.
#include <gtest/gtest.h>

#include <set>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "engine/DateTime.h"
#include "screens/MoneyText.h"

namespace {

// Pins down the texts made for money, grouped integers and timers by comparing results with tables
// of expected strings. Money is covered in three passes: exact texts at the edges, a distinct
// suffix for each power of a thousand, and the general shape over the whole range of a double. The
// HUD formatter and the longer one have tables of different length but must give the same text for
// every amount tried.
TEST(MoneyText, SuffixTables) {
    const auto hud = MoneyText::HudUnits();
    const auto longer = StringExtensions::Units();
    ASSERT_EQ(hud.size(), 16u);
    ASSERT_EQ(longer.size(), 25u);
    std::string all;
    for (auto u : longer) all += std::string(u) + ",";
    EXPECT_EQ(all, ",K,M,B,T,A,C,D,E,F,G,H,J,L,N,P,Q,R,S,U,V,W,X,Y,Z,");
    // The HUD's table is the beginning of the longer one. Index i belongs to 1000^i, so the HUD
    // ends at index 15, P for 1e45, and the longer table at index 24, Z for 1e72.
    for (std::size_t i = 0; i < hud.size(); ++i) EXPECT_EQ(hud[i], longer[i]) << i;
}

TEST(MoneyText, ShortMoneyOfBothTables) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* hud;
        const char* longer;
    };
    // Past Z, the power of a thousand minus 25 is written in base 26 with two letters. 1e150 is
    // power 50, giving 25 and az; 1e153 gives 26 and ba; the largest double is scaled by power
    // 102, giving 77 = 2 * 26 + 25 and cz.
    const Case cases[] = {
        {-5, "0", "0"},
        {-inf, "0", "0"},
        {std::nan(""), "0", "0"},
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {0.4, "0", "0"},
        {2.5, "3", "3"},  // half away from zero
        {999.4, "999", "999"},
        {999.6, "1000", "1000"},  // rounds up, still without a suffix
        {1000, "1K", "1K"},
        {1250, "1.3K", "1.3K"},
        {12345, "12.3K", "12.3K"},
        {999960, "1000K", "1000K"},  // the quotient 999.96 keeps one decimal at most
        {1e6, "1M", "1M"},
        {2.5e9, "2.5B", "2.5B"},
        {7e12, "7T", "7T"},
        {3e15, "3A", "3A"},
        {2e45, "2P", "2P"},
        {2e48, "2Q", "2Q"},  // past the HUD's table it goes on with the longer one
        {4.5e72, "4.5Z", "4.5Z"},
        {5e75, "5aa", "5aa"},  // past both tables: two lower-case letters
        {2.5e80, "250ab", "250ab"},
        {9.96e80, "996ab", "996ab"},
        {1e150, "1az", "1az"},
        {1e153, "1ba", "1ba"},
        {DBL_MAX, "179.8cz", "179.8cz"},
        {inf, "Infinity", "Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MoneyText::HudShortMoney(c.value), c.hud);
        EXPECT_EQ(StringExtensions::ShortMoney(c.value), c.longer);
    }
}

TEST(MoneyText, EveryPowerOfAThousandHasItsOwnSuffix) {
    std::set<std::string> seen;
    // Power 102 is the last that fits: 2e306 is finite, while 2e309 would overflow to infinity.
    for (int k = 1; k <= 102; ++k) {
        const double value = std::pow(1000.0, k) * 2;
        const std::string text = StringExtensions::ShortMoney(value);
        // Searching backwards from position 0 can match only at the start. This makes sure that
        // dropping one character below leaves the bare suffix.
        ASSERT_EQ(text.rfind("2", 0), 0u) << text;
        EXPECT_TRUE(seen.insert(text.substr(1)).second) << "suffix used twice: " << text;
        EXPECT_EQ(MoneyText::HudShortMoney(value), text);
    }
}

TEST(MoneyText, NoAmountShowsAnEmptySuffixOrAnEmptyText) {
    // Every power of ten up to the largest double: a text that starts with a digit and ends in a
    // table letter, or a power of ten.
    for (int e = 3; e <= 308; ++e) {
        // The first amount is 1500, already large enough for a suffix, and the last, 1.5e308, is
        // still below the largest double.
        const double value = std::pow(10.0, e) * 1.5;
        if (!std::isfinite(value)) break;
        for (const std::string& text : {MoneyText::HudShortMoney(value), StringExtensions::ShortMoney(value)}) {
            ASSERT_FALSE(text.empty()) << e;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text.front()))) << text;
            // Fails only for a text that ends in a digit and has no e, such as 1500; 1.5K passes.
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text.back())) && text.find('e') == std::string::npos)
                << "no suffix: " << text;
        }
    }
}

TEST(MoneyText, CommaSeparatedIntegers) {
    // -999 shows that the sign is not counted as a digit, which would put a comma after it.
    // INT_MIN has no positive counterpart in int, so its digits cannot be had by negating the int.
    const std::pair<int, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {INT_MAX, "2,147,483,647"},
        {INT_MIN, "-2,147,483,648"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(StringExtensions::ToCommaSeparatedText(value), text) << value;
}

TEST(MoneyText, DottedTimer) {
    using engine::TimeSpan;
    struct Case {
        TimeSpan span;
        const char* shortened;
        const char* full;
    };
    const Case cases[] = {
        {TimeSpan::FromSeconds(65), "01:05", "0:01:05"},   {TimeSpan::FromSeconds(0), "00:00", "0:00:00"},
        {TimeSpan::FromSeconds(59.9), "00:59", "0:00:59"}, {TimeSpan(0, 1, 4, 7), "1:04:07", "1:04:07"},
        {TimeSpan(0, 23, 59, 59), "23:59:59", "23:59:59"}, {TimeSpan(1, 0, 5, 0), "05:00", "0:05:00"},        // whole days are not shown
        {TimeSpan(2, 3, 0, 1), "3:00:01", "3:00:01"},      {TimeSpan::FromSeconds(-65), "00:00", "0:00:00"},  // a timer just past its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        // The flag drops the hours when they are zero: 65 seconds give 01:05 instead of 0:01:05.
        // With an hour or more on show, both forms agree.
        EXPECT_EQ(StringExtensions::ToDottedTimerStringForSeconds(c.span, true), c.shortened);
        EXPECT_EQ(StringExtensions::ToDottedTimerStringForSeconds(c.span, false), c.full);
    }
}

TEST(MoneyText, WordedTimer) {
    const float inf = std::numeric_limits<float>::infinity();
    // Parts that are zero are left out and fractions are cut off: 3725.5 is 3600 + 2 * 60 + 5.5.
    // Hours are not folded into days, so 1e7 is 2777 * 3600 = 9997200 plus 2800, which is 46
    // minutes and 40 seconds.
    const std::pair<float, const char*> cases[] = {
        {60, "1 Min"},
        {120, "2 Mins"},
        {7200, "2 Hrs"},
        {3600, "1 Hr"},
        {59.5f, "59 Sec"},
        {3725.5f, "1 Hr 2 Mins 5 Sec"},
        {3601, "1 Hr 1 Sec"},
        {3660, "1 Hr 1 Min"},
        {86400, "24 Hrs"},
        {0.5f, "0 Sec"},
        {0, ""},
        {-5, ""},
        {std::nanf(""), ""},
        {inf, ""},
        {1e7f, "2777 Hrs 46 Mins 40 Sec"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(StringExtensions::ToTimerStringForSeconds(time), text) << time;
}

}  // namespace
