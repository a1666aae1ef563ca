#pragma once
// The game's number and time texts: short money, thousands-separated integers and timers. All use
// the invariant number format (a point for decimals, a comma between groups).
//
// Short money writes amounts below 1000 as whole numbers and larger ones divided by 1000 as often
// as they reach 1000, with at most one decimal and the suffix of that many divisions: "999",
// "12.3K", "1M", "1000K" (999960: the quotient 999.96 shows as 1000). Two suffix tables exist: the
// HUD's 16 entries and the longer 25 of StringExtensions, which begin with the same 16.
//
// Past the end of a table no amount is shown with an empty or wrong suffix:
//  - the HUD text goes on with the longer table's letters (2e48 is "2Q" in both texts), so that a
//    suffix stands for one amount wherever it is shown;
//  - past the longer table (from 1000^25 = 1e75 on) two lower-case letters follow: "1aa" is 1e75,
//    "1ab" 1e78, ... up to "zz", which no double reaches; a power of ten ("1e2100") would follow.
// Amounts below 0, and NaN, show "0"; an infinite amount shows "Infinity".
#include <span>
#include <string>
#include <string_view>

namespace engine {
struct TimeSpan;
}

class MoneyText {
public:
    // "", "K", "M", "B", "T", then letters leaving out B, I, K, M, O and T.
    static std::span<const std::string_view> HudUnits();       // 16 entries, up to "P"
    static std::span<const std::string_view> ExtendedUnits();  // 25 entries, up to "Z"

    // The HUD's short money (MainHud's notation).
    static std::string HudShortMoney(double value);
};

class StringExtensions {
public:
    static std::span<const std::string_view> Units() { return MoneyText::ExtendedUnits(); }

    static std::string ShortMoney(double value);
    // "n0": 1234567 gives "1,234,567", -1234 gives "-1,234".
    static std::string ToCommaSeparatedText(int value);
    // Shortened while the hours component is 0: "04:07"; otherwise "1:04:07" (hours within the
    // day; whole days are not shown). A negative span (a timer just past its end) shows as zero.
    static std::string ToDottedTimerStringForSeconds(const engine::TimeSpan& tspan, bool shorten);
    // Worded duration: 3725.5 gives "1 Hr 2 Mins 5 Sec"; 0 and negative times give "". A fraction
    // of a second alone gives "0 Sec". NaN and infinite times give "".
    static std::string ToTimerStringForSeconds(float time);
};
