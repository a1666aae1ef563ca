#pragma once
// Makes a saved game that was read fit the designer data it is now played with, so that a save
// from an older or damaged build starts the game with as much of its progress as can be kept.
// Each change is described in the returned list ("floor 3: ..."); an empty list means the save
// is used exactly as it was read.
//
// The rules, in order:
//   - a player level below 0 becomes 0;
//   - a save without any tower keeps its level and gets one new, empty tower;
//   - a floor of the first tower whose shop id is null or names no listed shop keeps its place,
//     its product levels, its upgrades and its manager, and becomes the game's first shop
//     (the progression's default first floor, always a listed one);
//   - a product level below 0 becomes 0, one above the maximum product level (the last
//     milestone's level) becomes that maximum.
// Only the first tower is played, so only it is repaired.
#include <string>
#include <vector>

#include "records/GameData.h"

class FloorDictionary;
class GameProgressionConfig;

std::vector<std::string> RepairSavedGame(GameData& game, const FloorDictionary& floors, const GameProgressionConfig& progression);
