#pragma once
// A player for headless runs. Once a simulated second it taps every tip waiting to be collected,
// then spends on whatever raises the tower's income the most per unit of cost (next floor,
// product levels, managers, upgrades), through the same operations the screens use. It saves up
// for the best purchase rather than spending on something worse that it can afford now.
#include <cstdint>
#include <string>

class Tower;

struct AutoplayCounts {
    std::int64_t floorsBought = 0;
    std::int64_t levelsBought = 0;
    std::int64_t managersHired = 0;
    std::int64_t upgradesBought = 0;
    std::int64_t tipsTapped = 0;
};

class Autoplayer {
public:
    // Acts on the current game manager's tower; does nothing while there is none.
    void Act();
    const AutoplayCounts& Counts() const { return _counts; }

    // Income per second the tower is estimated to make now (what the purchases are weighed by).
    static double EstimatedIncome(const Tower& tower);

private:
    void TapTips(Tower& tower);
    bool BuyBest(Tower& tower);

    AutoplayCounts _counts;
};
