// One floor with three employees and a full queue, stepped for 60 simulated seconds at 1/60 s:
// the cost of one frame of the floor simulation (customers queueing and walking, employees
// polling, making and handing over goods, goods flying and stacking, payments).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "testkit/FloorScene.h"

namespace {

constexpr int kFramesPerMinute = 3600;

testsupport::FloorSceneOptions BusyFloor() {
    testsupport::FloorSceneOptions o;
    o.employeeCount = 3;
    o.customerInterval = 0.5;  // faster than the desk serves: the queue stays full
    o.initialLevels = {1, 1};  // both stations work
    o.tipProbability = 0.3;
    return o;
}

int QueuedCustomers(testsupport::FloorScene& scene) {
    int queued = 0;
    for (idle::CustomerActor* c : scene.Customers())
        if (c->HeldNode() && !c->isCustomerServed) ++queued;
    return queued;
}

void BM_FloorMinute(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    std::int64_t sales = 0;
    int fullFrames = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<testsupport::FloorScene>(BusyFloor());
        scene->Run(15);  // the queue fills
        const std::int64_t salesBefore = scene->gameManager->stats.sales;
        state.ResumeTiming();
        for (int i = 0; i < kFramesPerMinute; ++i) {
            scene->engine().Step(testsupport::kFrame);
            if ((i & 63) == 0) {
                state.PauseTiming();
                ++frames;
                if (QueuedCustomers(*scene) == 4) ++fullFrames;
                state.ResumeTiming();
            }
        }
        state.PauseTiming();
        sales += scene->gameManager->stats.sales - salesBefore;
        scene.reset();
        state.ResumeTiming();
    }
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerMinute,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sales_per_minute"] = static_cast<double>(sales) / static_cast<double>(state.iterations());
    state.counters["queue_full_share"] = frames ? static_cast<double>(fullFrames) / frames : 0.0;
}
BENCHMARK(BM_FloorMinute)->Name("floor/FloorMinute")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
