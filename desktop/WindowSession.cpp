// `tower play` with a window: the game started as a phone starts it, stepped in real time, drawn
// every frame, with the window's events turned into the phone's input and life cycle.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "desktop/AudioOutput.h"
#include "desktop/GlWindow.h"
#include "desktop/InputMapper.h"
#include "desktop/Play.h"
#include "desktop/SceneRenderer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/input/Input.h"
#include "game/GameManager.h"
#include "game/Lazy.h"

namespace desktop {
namespace {

// A frame never advances the game by more than this, so a stall (a dragged window, a breakpoint)
// does not fast-forward it.
constexpr double kMaxFrameSeconds = 0.1;
constexpr int kTargetFrameRate = 60;

void FitWindow(const GlWindow& window, InputMapper& mapper) { FitScreen(window.drawableSize(), window.windowSize(), mapper); }

}  // namespace

int RunWindow(const WindowOptions& options, engine::PreferencesStore& store, const GameStart& game) {
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<SceneRenderer> renderer;
    try {
        window = std::make_unique<GlWindow>(WindowSettings{"Tower", options.size, true, true});
        renderer = std::make_unique<SceneRenderer>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tower play: %s\n", e.what());
        return 1;
    }
    std::unique_ptr<AudioOutput> audio;
    if (options.sound) audio = std::make_unique<AudioOutput>();

    // The session's store is the process-wide one until it returns.
    engine::PlayerPrefsScope prefs(&store);
    engine::Random::InitState(options.seed);
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    if (game.resetRegistries) game.resetRegistries();
    {
        engine::Engine engine;
        renderer->Attach(engine);
        InputMapper mapper(engine::Input::Device());
        FitWindow(*window, mapper);
        engine.time().targetFrameRate = kTargetFrameRate;
        if (game.start) game.start(engine);

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        double untilAct = 1.0;
        bool running = true, paused = false;
        const auto pause = [&](bool on) {
            if (on == paused) return;
            paused = on;
            // As a phone: focus goes first when leaving, pause goes first when coming back.
            if (on) {
                engine.SetApplicationFocus(false);
                engine.SetApplicationPaused(true);
            } else {
                engine.SetApplicationPaused(false);
                engine.SetApplicationFocus(true);
            }
        };
        while (running && !engine.quitRequested()) {
            SDL_Event event;
            // A paused game waits for the window's events instead of spinning.
            if (paused && SDL_WaitEventTimeout(&event, 250)) SDL_PushEvent(&event);
            while (SDL_PollEvent(&event)) {
                switch (mapper.Handle(event)) {
                    case WindowChange::Quit: running = false; break;
                    case WindowChange::Minimized:
                    case WindowChange::FocusLost: pause(true); break;
                    case WindowChange::Restored:
                    case WindowChange::FocusGained: pause(false); break;
                    case WindowChange::Resized: FitWindow(*window, mapper); break;
                    case WindowChange::None: break;
                }
            }
            const auto now = Clock::now();
            const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxFrameSeconds);
            last = now;
            if (paused) continue;

            if (GameManager* gm = Lazy::gameManager) gm->debugKeys = options.debug;
            engine.Step(dt);
            if (game.everySecond && (untilAct -= dt) <= 0) {
                untilAct += 1.0;
                game.everySecond();
            }
            if (audio) audio->Update(engine);

            const glm::ivec2 pixels = window->drawableSize();
            renderer->Render(engine, pixels);
            renderer->target().Present(pixels);
            window->Swap();
            // Vsync usually holds the frame; without it, sleep out the rest of the frame.
            const auto frameEnd = now + std::chrono::microseconds(1000000 / kTargetFrameRate);
            if (Clock::now() < frameEnd) std::this_thread::sleep_until(frameEnd);
        }
        // Closing the window is the phone's quit: the game saves.
        engine.Quit();
    }
    if (game.resetRegistries) game.resetRegistries();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    return 0;
}

}  // namespace desktop
