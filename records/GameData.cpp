/*
 * Builds the starting saved game; its one tower makes FirstTower non-null.
 */
#include "records/GameData.h"

GameData GameData::CreateDefault() {
    GameData data;
    data.towerData.push_back(std::make_shared<TowerData>());
    return data;
}
