// Drawing the game offscreen at 540 x 960 on Mesa's software rasteriser with one thread, for
// towers of 1, 10, 30 and 100 floors: the simulation's frame and the drawing of it are timed
// apart (drawing ends with glFinish, so the rasteriser's work counts). Floors outside the view are
// culled, so drawing should not grow with the tower. The renderer must not allocate per frame once
// warmed up: the allocations of the timed draws are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <epoxy/gl.h>

#include "bench/CountAllocations.h"
#include "desktop/GlWindow.h"
#include "desktop/SceneRenderer.h"
#include "economy/FixedStat.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Screen.h"
#include "records/CurrentGame.h"
#include "game/PlayerActions.h"
#include "game/Tower.h"
#include "testkit/GameSession.h"

namespace {

constexpr glm::ivec2 kSize{540, 960};
constexpr double kPlayedSeconds = 260;

struct Stage {
    std::unique_ptr<desktop::GlWindow> window;
    std::unique_ptr<desktop::SceneRenderer> renderer;
    Stage() {
        // One rasteriser thread, no display needed.
        setenv("LP_NUM_THREADS", "1", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = std::make_unique<desktop::GlWindow>(desktop::WindowSettings{"bench", kSize, false, false});
        renderer = std::make_unique<desktop::SceneRenderer>();
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

struct BuiltTower {
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    testsupport::GameSession session{*store};

    explicit BuiltTower(int floors) {
        session.Launch(1);
        TheStage().renderer->Attach(session.engine());
        engine::Screen::SetResolution(kSize.x, kSize.y);
        Tower& tower = session.tower();
        tower._maxFloors = Kavo::EffectsSystem::FixedStat(static_cast<double>(floors + 1));
        for (int guard = 0; tower.FloorCount() < floors && guard < floors * 3; ++guard) {
            CurrentGame::SetMoney(1e300);
            PlayerActions::BuyNextFloor(tower, 0);
            session.StepSeconds(2.2);  // the new floor opens before the next is offered
        }
        if (tower.FloorCount() < floors) throw std::runtime_error("the tower did not grow");
        // Every tower plays the same time in all, so that the ground floors in view are as busy
        // whatever the height: the views compare drawing, not how far each game has come.
        const double played = session.engine().time().time;
        session.StepSeconds(std::max(20.0, kPlayedSeconds - played));
    }
};

void BM_Render(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    const int floors = static_cast<int>(state.range(0));
    Stage& stage = TheStage();
    auto tower = std::make_unique<BuiltTower>(floors);
    engine::Engine& engine = tower->session.engine();
    // Warm-up: meshes, buffers and glyphs made once.
    for (int i = 0; i < 30; ++i) {
        engine.Step(1.0 / 60);
        stage.renderer->Render(engine, kSize);
    }
    glFinish();
    double simSeconds = 0, drawSeconds = 0;
    std::uint64_t drawAllocations = 0, frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engine.Step(1.0 / 60);
        auto t1 = std::chrono::steady_clock::now();
        const std::uint64_t before = g_allocations;
        stage.renderer->Render(engine, kSize);
        drawAllocations += g_allocations - before;
        glFinish();
        auto t2 = std::chrono::steady_clock::now();
        simSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    const auto& stats = stage.renderer->world().stats();
    state.counters["floors"] = tower->session.tower().FloorCount();
    state.counters["sim_ms"] = simSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["draw_ms"] = drawSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["draw_allocs_per_frame"] = static_cast<double>(drawAllocations) / static_cast<double>(frames);
    state.counters["instances"] = static_cast<double>(stats.instances);
    state.counters["draw_calls"] = static_cast<double>(stats.drawCalls);
    state.counters["culled"] = static_cast<double>(stats.culled);
    tower.reset();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_Render)->Name("render/Render")->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
