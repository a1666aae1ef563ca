/*
 * Checks the conversion between numbers and text, both ways. Tables fix the exact text for
 * general, fixed-decimal and grouped output, and random bit patterns show that the general form
 * reads back to the very same value. Parsing is held to a narrow grammar, and a refused text must
 * leave the output variable as it was.
 */
#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace engine;

namespace {

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

TEST(Numbers, FormatDoubleMatchesTheInvariantGeneralForm) {
    // The exponent form starts below 0.0001 and from 1e15 up, unless the digits themselves reach
    // the decimal point. So 1234567890123456 is written out, while 9.223372036854776E+18 has 16
    // digits for 19 places and keeps its exponent. The exponent has a sign and at least two
    // digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-60.0, "-60"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123.456, "123.456"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1e21, "1E+21"},
        {1234567890123456.0, "1234567890123456"},  // 16 digits: the point stays within the digits
        {9.223372036854776e18, "9.223372036854776E+18"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {-2.5e-10, "-2.5E-10"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
}

TEST(Numbers, FormatFloatUsesShortestFloatDigits) {
    // The digits must be the shortest for a float: 0.1f widened to double would print as
    // 0.10000000149011612. The exponent form starts at 1e7 here, yet 16777216 is written out
    // because its eight digits reach the point.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {1.5f, "1.5"},
        {1234567.0f, "1234567"},
        {1e7f, "1E+07"},
        {16777216.0f, "16777216"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {3.4028235e38f, "3.4028235E+38"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
}

TEST(Numbers, FormattedDoublesReadBackBitForBit) {
    // A fixed seed makes a failure repeatable. Random bits, unlike random values from a range,
    // spread over all exponents, tiny and huge alike.
    std::mt19937_64 bits(12345);
    int checked = 0;
    while (checked < 20000) {
        const std::uint64_t b = bits();
        double v;
        std::memcpy(&v, &b, sizeof v);
        // Patterns with all exponent bits set are NaN or infinity; they are skipped without being
        // counted, so exactly 20000 finite values are checked.
        if (!std::isfinite(v)) continue;
        double back = 0;
        ASSERT_TRUE(ParseDouble(FormatDouble(v), back)) << FormatDouble(v);
        ASSERT_EQ(Bits(back), Bits(v)) << FormatDouble(v);
        ++checked;
    }
    std::mt19937 fbits(777);
    // Here skipped patterns do use up a turn, so somewhat fewer than 20000 floats are compared.
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t b = fbits();
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        float back = 0;
        ASSERT_TRUE(ParseFloat(FormatFloat(v), back)) << FormatFloat(v);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << FormatFloat(v);
    }
}

TEST(Numbers, ParseAcceptsInvariantFormsOnly) {
    // A number out of range still parses: 1e400 becomes infinity and 1e-400 becomes zero.
    const struct {
        const char* text;
        double value;
    } good[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"+12.5", 12.5},
        {"1E+21", 1e21},
        {"1e21", 1e21},
        {"1E-05", 1e-5},
        {"1.5e-7", 1.5e-7},
        {".5", 0.5},
        {"5.", 5.0},
        {"007", 7.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
        {"infinity", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : good) {
        // Starts at a value no row expects, so a parse that returns true without writing is
        // noticed.
        double v = 123;
        ASSERT_TRUE(ParseDouble(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // Needed for the "-0" row, since -0.0 == 0.0 would hold with the sign lost.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
    double nan = 0;
    ASSERT_TRUE(ParseDouble("NaN", nan));
    EXPECT_TRUE(std::isnan(nan));

    // The whole text must be a number: spaces are not trimmed, group commas and trailing letters
    // are refused, and an exponent needs digits both before and after its "e".
    const char* bad[] = {"",    " 1",  "1 ",   "1,5", "1,000",  "1e",    "e5",    ".",   "+",   "-",
                         "+-1", "--1", "0x10", "inf", "nan(1)", "1.2.3", "12abc", "1e+", "Inf", "\t"};
    for (const char* text : bad) {
        double v = 42;
        EXPECT_FALSE(ParseDouble(text, v)) << '"' << text << '"';
        EXPECT_EQ(v, 42) << "failed parse must not write: " << text;
        EXPECT_FALSE(TryParseDouble(text).has_value()) << text;
    }
    EXPECT_EQ(TryParseDouble("2.25"), 2.25);

    float f = 0;
    ASSERT_TRUE(ParseFloat("3.4028235E+38", f));
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so it reads as infinity.
    ASSERT_TRUE(ParseFloat("1e39", f));
    EXPECT_TRUE(std::isinf(f));
    EXPECT_FALSE(ParseFloat("1f", f));
}

TEST(Numbers, FixedAndOptionalDecimalsRoundHalfAwayFromZero) {
    // The fixed form pads with zeros up to the asked decimals; the optional form drops trailing
    // zeros and a bare point, so 1.0 gives "1.0" and "1". Rounding starts from 15 significant
    // digits, which is why 12345678901234567890 becomes 123456789012346 followed by five zeros. A
    // carry may add a digit, as from 9.999 to "10.00".
    const struct {
        double value;
        int decimals;
        const char* fixed;
        const char* optional;
    } cases[] = {
        {2.5, 0, "3", "3"},
        {-2.5, 0, "-3", "-3"},
        {0.5, 0, "1", "1"},
        {0.4, 0, "0", "0"},
        {-0.4, 0, "0", "0"},  // a value that rounds to zero carries no sign
        {-0.0, 2, "0.00", "0"},
        {1234.5678, 2, "1234.57", "1234.57"},
        {1.125, 2, "1.13", "1.13"},
        {-1.125, 2, "-1.13", "-1.13"},
        {1.005, 2, "1.01", "1.01"},  // read on 15 significant digits: 1.00500000000000
        {2.675, 2, "2.68", "2.68"},
        {1.5, 1, "1.5", "1.5"},
        {1.0, 1, "1.0", "1"},
        {1.04, 1, "1.0", "1"},
        {1.96, 1, "2.0", "2"},
        {9.999, 2, "10.00", "10"},
        {999.95, 1, "1000.0", "1000"},
        {0.001, 2, "0.00", "0"},
        {0.0049, 2, "0.00", "0"},
        {0.005, 2, "0.01", "0.01"},
        {1e20, 0, "100000000000000000000", "100000000000000000000"},
        {12345678901234567890.0, 0, "12345678901234600000", "12345678901234600000"},
        {1.5e-7, 3, "0.000", "0"},
        {-1.25, 1, "-1.3", "-1.3"},
        {3.14159, 4, "3.1416", "3.1416"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.fixed) << c.value << " " << c.decimals;
        EXPECT_EQ(FormatOptionalDecimals(c.value, c.decimals), c.optional) << c.value << " " << c.decimals;
    }
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(FormatOptionalDecimals(-std::numeric_limits<double>::infinity(), 1), "-Infinity");
}

TEST(Numbers, N0GroupsThousandsAfterRounding) {
    // Commas are placed in the rounded number: 999.5 becomes 1000 first and then gains its comma.
    // Rounding also settles the sign, so -0.3 prints as "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},     {-0.3, "0"},     {999.5, "1,000"},    {1234567.5, "1,234,568"},  {-1234.0, "-1,234"},
        {100, "100"}, {1000, "1,000"}, {123456, "123,456"}, {-999999.5, "-1,000,000"}, {1e15, "1,000,000,000,000,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.value;
}

TEST(Numbers, FormatIntCoversTheWholeRange) {
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-42), "-42");
    // The magnitude of the smallest value is one more than the largest long long, so negating it
    // before formatting would overflow.
    EXPECT_EQ(FormatInt(std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInt(std::numeric_limits<long long>::max()), "9223372036854775807");
}
