/*
 * Holds the money as one process-wide double and carries it to and from the preferences store.
 * SetMoney tells subscribers about a write, while LoadMoney and Reset change the amount silently.
 * The vibration switch has no copy in memory.
 */
#include "records/CurrentGame.h"

#include "engine/Haptics.h"
#include "engine/Numbers.h"
#include "engine/Preferences.h"

using engine::PlayerPrefs;

MoneyTextError::MoneyTextError(const std::string& text)
    : std::runtime_error(std::string(CurrentGame::MoneyKey) + ": expected a decimal number, found \"" + text + "\"") {}

// Constant-initialised: no dependence on the order in which translation units start.
constinit double CurrentGame::money_ = 0;
constinit engine::Event<double, double> CurrentGame::CurrencyChanged;

// The new amount is in place before the event goes out, so a handler that calls money() already
// reads it.
void CurrentGame::SetMoney(double value) {
    const double previous = money_;
    money_ = value;
    CurrencyChanged.Invoke(previous, value);
}

std::string CurrentGame::MoneyText(double value) { return engine::FormatDouble(value); }

bool CurrentGame::ParseMoneyText(std::string_view text, double& value) { return engine::ParseDouble(text, value); }

CurrentGame::StoredMoney CurrentGame::LoadMoney() {
    const auto entry = PlayerPrefs::Store().Get(MoneyKey);
    if (!entry) {
        money_ = 0;
        return StoredMoney::Absent;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&entry->value)) {
        money_ = static_cast<double>(*whole);
        return StoredMoney::Number;
    }
    if (const auto* number = std::get_if<double>(&entry->value)) {
        money_ = *number;
        return StoredMoney::Number;
    }
    // Integer and double are handled above, so the entry must hold a string here: std::get throws
    // for anything else.
    const std::string& text = std::get<std::string>(entry->value);
    // Parsing into a local keeps money_ untouched when the text is bad.
    double value = 0;
    if (!ParseMoneyText(text, value)) throw MoneyTextError(text);
    money_ = value;
    return StoredMoney::Text;
}

// Writes text whatever form was loaded, so an amount found as Number comes back as Text after a
// save.
void CurrentGame::SaveMoney() { PlayerPrefs::SetString(MoneyKey, MoneyText(money_)); }

bool CurrentGame::vibrate() { return PlayerPrefs::GetInt(VibrateKey, 1) == 1; }

void CurrentGame::SetVibrate(bool on) {
    PlayerPrefs::SetInt(VibrateKey, on ? 1 : 0);
    engine::Haptics::SetEnabled(on);
}

void CurrentGame::Reset() {
    money_ = 0;
    CurrencyChanged.Clear();
}
