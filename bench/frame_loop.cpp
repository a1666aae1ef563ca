// The engine's frame loop under load: behaviours with an update step, routines waiting on
// WaitForSeconds, running tweens, each alone and all together. Every benchmark reports the cost
// per frame (the iteration time), the cost per object (ns_per_* counters) and the heap
// allocations per steady frame (allocs_per_frame, counted by the global operator new below).
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/CountAllocations.h"

namespace {

using namespace engine;

constexpr int kBehaviours = 10'000;
constexpr int kRoutines = 10'000;
constexpr int kTweens = 1'000;
constexpr int kRoutinesPerHost = 100;
constexpr double kFrame = 1.0 / 60.0;

// A walker's worth of work: integrate a position.
class Mover : public Behaviour {
public:
    void Update() override {
        position += velocity * static_cast<float>(Time::deltaTime());
        if (position.x > 100.0f) position.x = -100.0f;
    }
    glm::vec3 position{0.0f};
    glm::vec3 velocity{1.0f, 0.5f, 0.0f};
};

class Host : public Behaviour {};

// Waits one frame's worth of scaled time over and over, so that it resumes every frame.
Routine Tick(std::uint64_t* resumes) {
    for (;;) {
        co_await WaitForSeconds(kFrame);
        ++*resumes;
    }
}

// Waits of one to four frames in turn: later waits are often queued before earlier ones.
Routine TickMixed(int phase, std::uint64_t* resumes) {
    for (int i = phase;; ++i) {
        co_await WaitForSeconds(kFrame * double(1 + i % 4));
        ++*resumes;
    }
}

struct Load {
    int behaviours = 0;
    int routines = 0;
    int tweens = 0;
    bool mixedWaits = false;
};

// A scene with the given load, stepped until it is steady.
class World {
public:
    explicit World(const Load& load) {
        for (int i = 0; i < load.behaviours; ++i) {
            GameObject::Create("mover")->AddComponent<Mover>()->velocity.x = 1.0f + float(i % 7);
        }
        // Routines belong to many actors, a hundred each.
        Host* host = nullptr;
        for (int i = 0; i < load.routines; ++i) {
            if (i % kRoutinesPerHost == 0) host = GameObject::Create("host")->AddComponent<Host>();
            host->StartCoroutine(load.mixedWaits ? TickMixed(i, &resumes) : Tick(&resumes));
        }
        for (int i = 0; i < load.tweens; ++i) {
            Transform* t = GameObject::Create("tweened")->transform();
            // Long enough never to end while measured; half transform tweens, half custom ones.
            if (i % 2 == 0) {
                TweenLocalPosition(t, glm::vec3(float(i), 1.0f, 2.0f), 1e7).SetEase(Ease::InOutSine);
            } else {
                To([t] { return t->localScale().x; }, [t](float v) { t->SetLocalScale(glm::vec3(v)); }, 3.0f, 1e7).SetLink(t->gameObject());
            }
        }
        for (int i = 0; i < 600; ++i) engine.Step(kFrame);  // ten seconds: queues at their working size
    }
    void Step() { engine.Step(kFrame); }
    Engine engine;
    std::uint64_t resumes = 0;
};

void Run(benchmark::State& state, const Load& load) {
    World world(load);
    const std::uint64_t resumesBefore = world.resumes;
    const std::uint64_t allocationsBefore = g_allocations;
    for (auto _ : state) world.Step();
    const auto frames = static_cast<double>(state.iterations());
    const std::uint64_t allocations = g_allocations - allocationsBefore;
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / frames);
    const std::uint64_t resumes = world.resumes - resumesBefore;
    if (load.mixedWaits) {
        state.counters["resumes_per_frame"] = benchmark::Counter(double(resumes) / frames);
        state.counters["s_per_resume"] = benchmark::Counter(double(resumes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        return;
    }
    if (load.routines > 0 && resumes != state.iterations() * std::uint64_t(load.routines)) {
        state.SkipWithError("routines did not resume once per frame");
    }
    if (load.tweens > 0 && world.engine.tweens().ActiveCount() != std::size_t(load.tweens)) {
        state.SkipWithError("tweens ended while measured");
    }
    // Per-object counters: the frame's time shared among the objects of the kind measured.
    const auto perObject = [&](int count) {
        return benchmark::Counter(double(count) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    };
    const int kinds = (load.behaviours > 0) + (load.routines > 0) + (load.tweens > 0);
    if (kinds > 1) {
        state.counters["s_per_object"] = perObject(load.behaviours + load.routines + load.tweens);
    } else if (load.behaviours > 0) {
        state.counters["s_per_behaviour"] = perObject(load.behaviours);
    } else if (load.routines > 0) {
        state.counters["s_per_routine"] = perObject(load.routines);
    } else if (load.tweens > 0) {
        state.counters["s_per_tween"] = perObject(load.tweens);
    }
}

void BM_EmptyFrame(benchmark::State& state) { Run(state, {}); }
void BM_BehaviourUpdates(benchmark::State& state) { Run(state, {kBehaviours, 0, 0}); }
void BM_RoutineResumes(benchmark::State& state) { Run(state, {0, kRoutines, 0}); }
void BM_RoutineMixedWaits(benchmark::State& state) { Run(state, {0, kRoutines, 0, true}); }
void BM_TweenUpdates(benchmark::State& state) { Run(state, {0, 0, kTweens}); }
void BM_FullFrame(benchmark::State& state) { Run(state, {kBehaviours, kRoutines, kTweens}); }

BENCHMARK(BM_EmptyFrame)->Name("frame_loop/EmptyFrame");
BENCHMARK(BM_BehaviourUpdates)->Name("frame_loop/BehaviourUpdates")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineResumes)->Name("frame_loop/RoutineResumes")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineMixedWaits)->Name("frame_loop/RoutineMixedWaits")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenUpdates)->Name("frame_loop/TweenUpdates")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame)->Name("frame_loop/FullFrame")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
