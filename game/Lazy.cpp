/*
 * Forwards lookups of the game's configuration to the current game manager, and throws
 * std::logic_error naming the accessor when the pointer is null.
 */
#include "game/Lazy.h"

#include <stdexcept>

#include "game/GameManager.h"

constinit GameManager* Lazy::gameManager = nullptr;

const GameProgressionConfig& Lazy::progressionConfig() {
    if (!gameManager) throw std::logic_error("Lazy.progressionConfig: there is no game manager");
    return gameManager->ProgressionConfig();
}

const FloorDictionary& Lazy::floorDictionary() {
    if (!gameManager) throw std::logic_error("Lazy.floorDictionary: there is no game manager");
    return gameManager->FloorDictionary();
}
