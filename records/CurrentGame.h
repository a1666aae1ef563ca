#pragma once
// The wallet and the vibration switch: process-wide, as every part of the game reaches them.
//
// Money lives in memory between saves. Every write raises CurrencyChanged(previous, current),
// also when the value does not change. The stored form is the invariant decimal text of the
// double under "MoneyDouble" (shortest text that reads back to the same value; exponent form for
// very large amounts).
//
// The saved game and the money land together or not at all: StoreSavedGame (records/SavedGame.h)
// writes both in one preferences transaction. SaveMoney alone joins a transaction the caller has
// open on the store.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Event.h"

// A stored money text that is not a number.
class MoneyTextError : public std::runtime_error {
public:
    explicit MoneyTextError(const std::string& text);
};

class CurrentGame {
public:
    static constexpr std::string_view MoneyKey = "MoneyDouble";
    static constexpr std::string_view VibrateKey = "vibrate-state";

    static double money() { return money_; }
    static void SetMoney(double value);
    static engine::Event<double, double> CurrencyChanged;  // (previous, current)

    // What LoadMoney found under "MoneyDouble".
    enum class StoredMoney { Absent, Text, Number };
    // Money from "MoneyDouble" (0 when absent), without raising CurrencyChanged. An amount stored
    // as an integer or float (not as text) is read as that amount. A stored text that is not a
    // number throws MoneyTextError and leaves the money as it was.
    static StoredMoney LoadMoney();
    static void SaveMoney();
    // The stored text of an amount, and its reading (nothing for a text that is not a number).
    static std::string MoneyText(double value);
    static bool ParseMoneyText(std::string_view text, double& value);

    // Read from the store on every call ("vibrate-state", default 1; only 1 is on). Writing
    // stores 1 or 0 and switches the haptic feedback service accordingly.
    static bool vibrate();
    static void SetVibrate(bool on);

    // Test fixtures: money 0 and no subscribers. The store is left alone.
    static void Reset();

private:
    static double money_;
};
