#pragma once
// The scenes the application starts with, and the start-up content of the "Splash" scene (the SDK
// core, the consent module, the splash canvas and its loader). The "Game" scene itself is
// assembled above the content (sim/GameScene.h); the splash loader only needs its name.

namespace engine {
class Engine;
}

namespace content {

inline constexpr const char* kGameSceneName = "Game";
// The first scene of the application: the SDK core, the consent module and the splash loader,
// which brings the "Game" scene in.
inline constexpr const char* kSplashSceneName = "Splash";

// Registers the "Splash" scene and its templates with `engine`.
void RegisterStartupContent(engine::Engine& engine);

}  // namespace content
