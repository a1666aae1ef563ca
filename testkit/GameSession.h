#pragma once
// The real game, from the shipped designer data, started and quit the way a phone does it, on a
// preferences store that outlives each launch (so that a test can quit and start again).
#include <memory>

#include "sim/GameScene.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"

namespace testsupport {

class GameSession {
public:
    explicit GameSession(engine::PreferencesStore& store) : store_(store) {}
    ~GameSession() { Quit(); }

    // Starts the Game scene on the store and steps one frame.
    GameManager& Launch(std::uint32_t seed = 1) {
        Quit();
        content::ResetGameRegistries();
        engine::PlayerPrefs::SetStore(&store_);
        engine::Random::InitState(seed);
        engine_ = std::make_unique<engine::Engine>();
        content::RegisterGameContent(*engine_);
        engine_->LoadScene(content::kGameSceneName);
        Step(1);
        return *Lazy::gameManager;
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine_->Step(1.0 / 60.0);
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }

    // The application quits (the game saves) and every object goes.
    void Quit() {
        if (!engine_) return;
        engine_->Quit();
        engine_.reset();
        content::ResetGameRegistries();
        engine::PlayerPrefs::SetStore(nullptr);
    }

    engine::Engine& engine() { return *engine_; }
    GameManager& manager() { return *Lazy::gameManager; }
    Tower& tower() { return *Lazy::gameManager->currentTower; }

private:
    engine::PreferencesStore& store_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
