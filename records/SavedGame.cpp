/*
 * Moves a GameData to and from the preference under Key, with the money saved beside it.
 */
#include "records/SavedGame.h"

#include <string>

#include "engine/Preferences.h"
#include "records/CurrentGame.h"
#include "records/RecordText.h"

using engine::PlayerPrefs;

void SavedGame::Store(const GameData& data) {
    const std::string text = WriteGameData(data);
    engine::PreferencesTransaction transaction(PlayerPrefs::Store());
    // The money is saved inside the open transaction, so Commit makes it and the text lasting
    // together.
    CurrentGame::SaveMoney();
    PlayerPrefs::SetString(Key, text);
    transaction.Commit();
}

std::optional<GameData> SavedGame::Load() {
    // Without the key there is no text to parse, so this is an empty result, not an error.
    if (!PlayerPrefs::HasKey(Key)) return std::nullopt;
    return ReadGameData(PlayerPrefs::GetString(Key), std::string(Key));
}

std::optional<GameData> SavedGame::Load(std::vector<std::string>& dropped) {
    if (!PlayerPrefs::HasKey(Key)) return std::nullopt;
    return ReadGameData(PlayerPrefs::GetString(Key), std::string(Key), dropped);
}
