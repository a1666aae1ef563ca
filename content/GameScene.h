#pragma once
// The game as a phone starts it: the designer data checked and loaded, every template registered,
// and the "Game" scene, whose builder places the camera and creates the game manager (which loads
// or creates the saved game and builds the tower).
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace content {

inline constexpr const char* kGameSceneName = "Game";

// Checks the designer data (throws DesignerDataError listing every problem), registers the
// templates and the "Game" scene with `engine`.
void RegisterGameContent(engine::Engine& engine);

// Every process-wide registry of the game back to its clean start: effects, products, item pool,
// wallet, the game manager's access point, analytics tallies, haptics, scene singletons.
void ResetGameRegistries();

// The designer data's problems as "file: JSON path: problem" lines (empty when sound).
std::vector<std::string> ValidateAssets(const std::filesystem::path& assetsRoot);
std::filesystem::path AssetsFolder();

}  // namespace content
