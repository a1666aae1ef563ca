// The whole game headless with a big tower: N floors (1, 10, 30, 100) bought through the player's
// operations, every floor with its manager and its products raised to level 40, stepped at 1/60 s
// once the floors are busy. Reports frames per second of simulated play and the cost of one floor
// in one frame (everything the frame does, divided by the floors): flat in N when a floor costs
// only what happens on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/HugePageHeap.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "records/CurrentGame.h"
#include "records/GameData.h"
#include "records/RecordText.h"
#include "economy/GameProgressionConfig.h"
#include "economy/FloorConfig.h"
#include "game/Floor.h"
#include "game/PlayerActions.h"
#include "engine/GameObject.h"
#include "engine/physics/Physics.h"
#include "idle/Actor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "testkit/GameSession.h"

namespace {

constexpr int kProductLevel = 40;
constexpr int kFramesPerIteration = 600;  // ten simulated seconds

struct BigTower {
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    testsupport::GameSession session{*store};
    int floors = 0;
    int managers = 0;
    int levels = 0;

    explicit BigTower(int wanted) {
        session.Launch(1);
        Tower& tower = session.tower();
        // The designer data caps a tower well below the tallest one measured here.
        if (tower.MaxFloors() < wanted) tower._maxFloors.UpdateBaseValue(wanted, true);
        // Money is no object: the tower is built the way a player would, one purchase at a time.
        for (int guard = 0; tower.FloorCount() < wanted && guard < 2 * wanted + 10; ++guard) {
            CurrentGame::SetMoney(1e300);
            PlayerActions::BuyNextFloor(tower, 0);
            session.StepSeconds(2);  // the new floor opens
        }
        for (int i = 0; i < tower.FloorCount(); ++i) {
            idle::PlayField* field = tower.GetFloor(i) ? tower.GetFloor(i)->Playfield() : nullptr;
            if (!field) continue;
            ++floors;
            CurrentGame::SetMoney(1e300);
            if (PlayerActions::HireManager(*field)) ++managers;
            int zone = 0;
            for (const auto& line : field->ProductContainers()) {
                while (line->Level() < kProductLevel && PlayerActions::BuyProductLevel(*line, zone)) {
                    ++levels;
                    CurrentGame::SetMoney(1e300);
                }
                ++zone;
            }
        }
        if (floors < wanted) throw std::runtime_error("the tower did not reach " + std::to_string(wanted) + " floors");
        session.StepSeconds(60);  // customers arrive, queues fill, managers start their rounds
    }
};

// The timed frames, apart so that an instruction count can collect them alone
// (valgrind --tool=callgrind --toggle-collect=StepTower with TOWER_BENCH_ITERATIONS=1).
[[gnu::noinline]] void StepTower(BigTower& tower) { tower.session.Step(kFramesPerIteration); }

void BM_TowerOfFloors(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    auto tower = std::make_unique<BigTower>(static_cast<int>(state.range(0)));  // set-up, before the timed loop
    // The tower's heap on huge pages, as `tower sim` keeps it (TOWER_SMALL_PAGES=1: as it was).
    engine::HugePageHeap heap;
    if (!std::getenv("TOWER_SMALL_PAGES")) state.counters["huge_page_mb"] = static_cast<double>(heap.Tend() >> 20);
    for (auto _ : state) StepTower(*tower);
    const double frames = static_cast<double>(state.iterations()) * kFramesPerIteration;
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["floor_frame"] = benchmark::Counter(frames * tower->floors, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["floors"] = tower->floors;
    state.counters["managers"] = tower->managers;
    state.counters["levels_bought"] = tower->levels;
    // How busy a floor is: floors differ (later ones have more lines and desks), so the cost per
    // floor is read together with the actors and colliders per floor.
    state.counters["actors_per_floor"] = static_cast<double>(engine::FindObjectsOfType<idle::Actor>().size()) / tower->floors;
    state.counters["colliders_per_floor"] = static_cast<double>(engine::Physics::World().ColliderCount()) / tower->floors;
    tower.reset();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
}
// A fixed number of iterations from TOWER_BENCH_ITERATIONS (for instruction counts), else timed.
benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b, double minTime) {
    const char* fixed = std::getenv("TOWER_BENCH_ITERATIONS");
    if (fixed && std::atoi(fixed) > 0) return b->Iterations(std::atoi(fixed));
    return b->MinTime(minTime);
}
// With --benchmark_repetitions=N, the smallest of each figure over the repetitions as well
// ("_min"; for the times and floor_frame, the fastest repetition): on a machine shared with others
// the memory-bound tall towers swing by half from run to run, and the fastest is the steadiest
// figure to set two heights or two builds side by side with.
double Smallest(const std::vector<double>& values) { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
BENCHMARK(BM_TowerOfFloors)->Name("tower/TowerOfFloors")->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    Timed(b, 3.0);
    b->ComputeStatistics("min", Smallest);
});

// Starting the game from a saved tower of N floors (each its shop's two products at level 40):
// reading the save, building every floor and the first frame. Grows with N, never with N squared:
// the time per floor ("floor_load") stays flat.
void BM_LoadSavedTower(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    const int floors = static_cast<int>(state.range(0));
    auto store = engine::PreferencesStore::Open(":memory:");
    std::string shop;
    {
        testsupport::GameSession first(*store);
        shop = first.Launch(1).ProgressionConfig().DefaultFirstFloor()->Id();
    }
    GameData saved = GameData::CreateDefault();
    for (int i = 0; i < floors; ++i) {
        auto floor = std::make_shared<FloorData>(shop);
        floor->productLevels = {kProductLevel, kProductLevel};
        saved.FirstTower()->floorData.push_back(std::move(floor));
    }
    const std::string text = WriteGameData(saved);
    for (auto _ : state) {
        state.PauseTiming();
        store->DeleteAll();
        store->SetString("game-data", text);
        testsupport::GameSession session(*store);
        state.ResumeTiming();
        session.Launch(1);
        benchmark::DoNotOptimize(session.tower().FloorCount());
        state.PauseTiming();
        session.Quit();
        state.ResumeTiming();
    }
    state.counters["floor_load"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * floors, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_LoadSavedTower)->Name("tower/LoadSavedTower")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
