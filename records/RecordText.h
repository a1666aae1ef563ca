#pragma once
// The two text forms of the records: the saved game (preference "game-data") and the floor layout
// (the layout templates, and the saved game's "levelData"). Both are compact JSON whose member
// order follows the records' field order, enumerations as integers and null strings and objects
// as null. The tower's "FloorCount" is written for outside readers and ignored when reading.
//
// The only polymorphic member is a layout's "gameData": a FloorData there is written with a
// leading "$type" member ("FloorData, " + kRecordsModuleName). Reading it matches the class name
// before the comma and accepts any module name after it; a "gameData" object without "$type"
// cannot be read, as the declared class is abstract.
//
// Reading is tolerant where the format is: a member the text leaves out keeps the constructor's
// value, unknown members are ignored, arrays take the text's length. Everything else is an error:
// a text that is not JSON, a member of the wrong JSON kind (an integer where a string belongs, a
// null where a number belongs, a null list), a number outside 32 bits, an enumeration value that
// names no member, a layout side above kMaxLayoutSide or a tower of more than kMaxSavedFloors
// floors (both refused before anything is built from them). Errors are engine::JsonError naming
// the source, the JSON pointer of the bad member and what was expected there; no partly read
// record is ever returned.
#include <string>
#include <string_view>
#include <vector>

#include "records/GameData.h"
#include "records/LevelData.h"

// The code module named after the class in "$type" texts.
inline constexpr std::string_view kRecordsModuleName = "TowerGame";
// "FloorData, TowerGame".
std::string FloorDataTypeName();

// Limits on what a text may ask the game to build.
inline constexpr int kMaxLayoutSide = 256;
inline constexpr int kMaxSavedFloors = 10000;

std::string WriteGameData(const GameData& data);
GameData ReadGameData(std::string_view text, const std::string& source = "game-data");
// The same, except that a "levelData" that cannot be read is left out (null) instead of failing
// the whole text: nothing reads it back. Each member left out adds "JSON pointer: problem" to
// `dropped`.
GameData ReadGameData(std::string_view text, const std::string& source, std::vector<std::string>& dropped);

std::string WriteLevelData(const LevelData& level);
LevelData ReadLevelData(std::string_view text, const std::string& source);
