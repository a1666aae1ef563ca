#pragma once
// The game as a phone starts it: the designer data checked and loaded, every template registered,
// and the "Game" scene, whose builder places the camera and creates the game manager (which loads
// or creates the saved game and builds the tower).
#include "content/StartupContent.h"

namespace content {

// Registers the templates and the "Game" scene with `engine`. The scene's game manager checks
// the designer data when it is made (DesignerDataError lists every problem).
// Also registers the "Splash" scene and its templates (RegisterStartupContent).
void RegisterGameContent(engine::Engine& engine);

// Every process-wide registry of the game back to its clean start: effects, products, item pool,
// wallet, the game manager's access point, analytics tallies, haptics, scene singletons.
void ResetGameRegistries();

}  // namespace content
