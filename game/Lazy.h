#pragma once
// The one access point through which the game reaches its game manager and the configuration the
// manager holds. Set by the game manager at its creation; Reset() gives test fixtures a clean start.
class GameManager;
class GameProgressionConfig;
class FloorDictionary;

struct Lazy {
    static GameManager* gameManager;

    // Forwarded from the game manager; throws std::logic_error while there is none.
    static const GameProgressionConfig& progressionConfig();
    static const FloorDictionary& floorDictionary();

    static void Reset() { gameManager = nullptr; }
};
