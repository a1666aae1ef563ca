#pragma once
// The saved game in the preferences store: the money under "MoneyDouble" and the game under
// "game-data", always written together in one transaction, so that a crash or a failed write
// never leaves one of them newer than the other.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/GameData.h"

class SavedGame {
public:
    static constexpr std::string_view Key = "game-data";

    // Stores CurrentGame's money, then the game's text. The text is made before anything is
    // written; when a write fails both keys keep their previous values and the error propagates.
    static void Store(const GameData& data);

    // The stored game, or nothing when no game has been stored yet. A stored text that cannot be
    // read throws engine::JsonError (source "game-data") saying what was expected where; what to
    // do then is the caller's decision.
    static std::optional<GameData> Load();
    // The same, leaving out a "levelData" that cannot be read (ReadGameData's salvaging form).
    static std::optional<GameData> Load(std::vector<std::string>& dropped);
};
