// The economy's hot paths: reading an unchanged stat (done on every sale, spawn and interface
// refresh), moving a formula stat to a new level, pricing another level, and registering a tower of
// 100 floors (2 product lines and 5 employees each) under 10 active effects.
//
// Every benchmark reports the heap allocations per operation (allocs_per_*, counted by the global
// operator new below). Reads also report the recalculations they caused (recalcs_per_read): both
// must be 0 for an unchanged stat, which is what keeps the formula from being evaluated again.
#include "economy/EffectsSystem.h"
#include "economy/FixedStat.h"
#include "economy/LevelStat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/CountAllocations.h"

namespace {

using namespace Kavo::EffectsSystem;

constexpr int kFloors = 100;
constexpr int kLinesPerFloor = 2;
constexpr int kActorsPerFloor = 5;
constexpr int kHoldersPerFloor = 1 + kLinesPerFloor + kActorsPerFloor;

// The shipped data's profit formula: a level stat past its table grows by a factor per level.
constexpr const char* kPriceFormula = "lastValue * 1.15 ^ (level - lastLevel)";
constexpr const char* kCostFormula = "lastValue * 1.085 ^ (level - lastLevel)";

// Tables kept out of member initialisers, where GCC takes the brace lists for uninitialised data.
const std::vector<LevelStat::Entry>& PriceTable() {
    static const std::vector<LevelStat::Entry> table = {{1, 1}, {10, 14}, {25, 60}};
    return table;
}
const std::vector<LevelStat::Entry>& CostTable() {
    static const std::vector<LevelStat::Entry> table = {{1, 10}, {10, 120}, {25, 900}};
    return table;
}

// Holders shaped like the game's: tower > play field > product lines and actors.
struct TowerHolder : IStatsHolder {
    FixedStat _maxFloors{10};
    const StatTable& StatMembers() const override {
        static const StatTable table("Tower", {StatMember("_maxFloors", &TowerHolder::_maxFloors, "max_floors")});
        return table;
    }
};

struct FieldHolder : IStatsHolder {
    FixedStat employeeCount{1};
    FixedStat customerInterval{4};
    FixedStat tipProbability{0.1};
    FixedStat tipRewardMult{3};
    const StatTable& StatMembers() const override {
        static const StatTable table("PlayField", {
                                                      StatMember("employeeCount", &FieldHolder::employeeCount, "employee_count"),
                                                      StatMember("customerInterval", &FieldHolder::customerInterval, "customer_interval"),
                                                      StatMember("tipProbability", &FieldHolder::tipProbability, "tip_prob"),
                                                      StatMember("tipRewardMult", &FieldHolder::tipRewardMult, "tip_rewarded_mult"),
                                                  });
        return table;
    }
};

struct ProductHolder : IStatsHolder {
    std::string productId;
    FixedStat productionTime{2};
    LevelStat upgradeCost{CostTable(), 0, kCostFormula};
    LevelStat productPrice{PriceTable(), 0, kPriceFormula};
    explicit ProductHolder(std::string id) : productId(std::move(id)) {}
    bool Compatible(const Effect& e) const override { return e.condition.empty() || e.condition == productId; }
    const StatTable& StatMembers() const override {
        static const StatTable table("ProductContainer", {
                                                             StatMember("productionTime", &ProductHolder::productionTime, "prod_time"),
                                                             StatMember("upgradeCost", &ProductHolder::upgradeCost, "upgrade_cost"),
                                                             StatMember("productPrice", &ProductHolder::productPrice, "prod_price"),
                                                         });
        return table;
    }
};

struct ActorHolder : IStatsHolder {
    FixedStat actorSpeed{1.5};
    const StatTable& StatMembers() const override {
        static const StatTable table("Actor", {StatMember("actorSpeed", &ActorHolder::actorSpeed)});
        return table;
    }
};

struct EmployeeHolder : ActorHolder {
    FixedStat greetTime{0.5};
    const StatTable& StatMembers() const override {
        static const StatTable table("EmployeeActor", {StatMember("greetTime", &EmployeeHolder::greetTime)}, &ActorHolder::StatMembers());
        return table;
    }
};

Modifier Fixed(std::string id, double amount) { return {std::move(id), amount, Modifier::Type::Fixed}; }
Modifier Mult(std::string id, double amount) { return {std::move(id), amount, Modifier::Type::Multiplier}; }

EffectPtr MakeEffect(std::string name, std::vector<Modifier> mods, std::string condition = {}) {
    return std::make_shared<Effect>(std::move(name), std::move(condition), std::move(mods));
}

// Ten effects of the kinds a running game holds above its floors: milestones at the root (some
// for one product only), tower-wide upgrades and a manager-like bonus.
std::vector<EffectPtr> TenEffects() {
    return {
        MakeEffect("milestone price x2", {Mult("prod_price", 2)}),
        MakeEffect("milestone burger x3", {Mult("prod_price", 3)}, "burger"),
        MakeEffect("milestone fries faster", {Mult("prod_time", 0.8)}, "fries"),
        MakeEffect("more floors", {Fixed("max_floors", 5)}),
        MakeEffect("quicker customers", {Fixed("customer_interval", -0.5)}),
        MakeEffect("extra employee", {Fixed("employee_count", 1)}),
        MakeEffect("tips", {Fixed("tip_prob", 0.05), Mult("tip_rewarded_mult", 1.5)}),
        MakeEffect("fast walkers", {Mult("actorSpeed", 1.25)}),
        MakeEffect("warm greeting", {Mult("greetTime", 0.5), Mult("actorSpeed", 1.1)}),
        MakeEffect("cheap upgrades", {Mult("upgrade_cost", 0.9), Mult("prod_time", 0.9)}),
    };
}

struct Floor {
    FieldHolder field;
    ProductHolder lineA{"burger"};
    ProductHolder lineB{"fries"};
    EmployeeHolder employees[kActorsPerFloor];

    void Register(TowerHolder& tower) {
        EffectsSystem::RegisterContext(field, &tower, true);
        EffectsSystem::RegisterContext(lineA, &field, true);
        EffectsSystem::RegisterContext(lineB, &field, true);
        for (EmployeeHolder& e : employees) EffectsSystem::RegisterContext(e, &field, true);
    }
};

// Value reads of one stat, with recalculations and allocations per read.
template <class Stat>
void ReadLoop(benchmark::State& state, Stat& stat, const char* allocCounter) {
    int recalculations = 0;
    // The game subscribes to its stats; a read of an unchanged stat must not raise anything.
    const auto token = stat.StatChanged.Add([&](double, double) { ++recalculations; });
    benchmark::DoNotOptimize(stat.Value());  // the one computation of the value
    recalculations = 0;
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stat.Value());
        benchmark::ClobberMemory();
    }
    const double reads = static_cast<double>(state.iterations());
    state.counters[allocCounter] = static_cast<double>(g_allocations - before) / reads;
    state.counters["recalcs_per_read"] = recalculations / reads;
    stat.StatChanged.Remove(token);
}

void BM_ValueFixedStat(benchmark::State& state) {
    FixedStat stat(4);
    stat.AddModifier(Fixed("customer_interval", -0.5), false);
    stat.AddModifier(Mult("customer_interval", 0.9), false);
    stat.AddModifier(Fixed("customer_interval", -0.25), false);
    ReadLoop(state, stat, "allocs_per_read");
}
BENCHMARK(BM_ValueFixedStat)->Name("economy/ValueFixedStat");

// A price stat past its table (the formula gives the base) with two multipliers and an addend.
void BM_ValueLevelStatFormula(benchmark::State& state) {
    LevelStat stat(PriceTable(), 0, kPriceFormula);
    stat.SetLevel(80);
    stat.AddModifier(Mult("prod_price", 2), true);
    stat.AddModifier(Mult("prod_price", 3), true);
    stat.AddModifier(Fixed("prod_price", 5), true);
    ReadLoop(state, stat, "allocs_per_read");
}
BENCHMARK(BM_ValueLevelStatFormula)->Name("economy/ValueLevelStatFormula");

// A floor's worth of reads as a sale and an interface refresh do them: every stat of a registered
// floor under the ten effects, once each.
void BM_ValueRegisteredFloor(benchmark::State& state) {
    EffectsSystem::Reset();
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    for (const EffectPtr& e : TenEffects()) EffectsSystem::AddEffect(e, nullptr);
    auto floor = std::make_unique<Floor>();
    floor->Register(tower);
    EffectsSystem::SetLevel(floor->lineA, 40);
    EffectsSystem::SetLevel(floor->lineB, 12);

    std::vector<const StatBase*> stats;
    for (const IStatsHolder* h :
         std::initializer_list<const IStatsHolder*>{&floor->field, &floor->lineA, &floor->lineB, &floor->employees[0]}) {
        for (const auto& [id, stat] : EffectsSystem::GetContext(h)->GetStats()) stats.push_back(stat);
    }
    for (const StatBase* s : stats) benchmark::DoNotOptimize(s->Value());
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        for (const StatBase* s : stats) benchmark::DoNotOptimize(s->Value());
        benchmark::ClobberMemory();
    }
    const double reads = static_cast<double>(state.iterations()) * static_cast<double>(stats.size());
    state.counters["allocs_per_read"] = static_cast<double>(g_allocations - before) / reads;
    state.counters["ns_per_read"] = benchmark::Counter(reads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    floor.reset();
    EffectsSystem::Reset();
}
BENCHMARK(BM_ValueRegisteredFloor)->Name("economy/ValueRegisteredFloor");

// A level-up of a formula stat: the level is past the table, so every change evaluates the
// formula once, recalculates and raises StatChanged to a subscriber, then the price is read.
void BM_LevelChangeFormulaStat(benchmark::State& state) {
    LevelStat stat(PriceTable(), 0, kPriceFormula);
    stat.AddModifier(Mult("prod_price", 2), true);
    stat.AddModifier(Fixed("prod_price", 5), true);
    int changes = 0;
    stat.StatChanged.Add([&](double, double) { ++changes; });
    stat.SetLevel(26);  // the formula's first evaluation
    changes = 0;
    int level = 26;
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        level = level >= 200 ? 26 : level + 1;
        stat.SetLevel(level);
        benchmark::DoNotOptimize(stat.Value());
    }
    const double ops = static_cast<double>(state.iterations());
    state.counters["allocs_per_level_change"] = static_cast<double>(g_allocations - before) / ops;
    state.counters["events_per_level_change"] = changes / ops;
    const double expected = (60 * std::pow(1.15, level - 25) + 5) * 2;
    if (std::abs(stat.Value() - expected) > 1e-9 * expected) state.SkipWithError("wrong value after the level change");
}
BENCHMARK(BM_LevelChangeFormulaStat)->Name("economy/LevelChangeFormulaStat");

// The game's level-up of a product line: both level stats of a registered holder move.
void BM_SetLevelProductLine(benchmark::State& state) {
    EffectsSystem::Reset();
    TowerHolder tower;
    EffectsSystem::RegisterContext(tower, nullptr, true);
    for (const EffectPtr& e : TenEffects()) EffectsSystem::AddEffect(e, nullptr);
    auto floor = std::make_unique<Floor>();
    floor->Register(tower);
    int level = 26;
    EffectsSystem::SetLevel(floor->lineA, level);
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        level = level >= 200 ? 26 : level + 1;
        EffectsSystem::SetLevel(floor->lineA, level);
        benchmark::DoNotOptimize(floor->lineA.productPrice.Value());
        benchmark::DoNotOptimize(floor->lineA.upgradeCost.Value());
    }
    state.counters["allocs_per_level_change"] = static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
    floor.reset();
    EffectsSystem::Reset();
}
BENCHMARK(BM_SetLevelProductLine)->Name("economy/SetLevelProductLine");

// Prices of other levels (the next level's cost, a floor's price): formula evaluated, nothing kept.
void BM_GetValueForLevel(benchmark::State& state) {
    LevelStat stat(CostTable(), 0, kCostFormula);
    stat.AddModifier(Mult("upgrade_cost", 0.9), true);
    benchmark::DoNotOptimize(stat.GetValueForLevel(30));
    int level = 26;
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        level = level >= 200 ? 26 : level + 1;
        benchmark::DoNotOptimize(stat.GetValueForLevel(level));
    }
    state.counters["allocs_per_price"] = static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetValueForLevel)->Name("economy/GetValueForLevel");

// Building a tower on load: 100 floors, each a play field with 2 product lines and 5 employees,
// registered one by one under the tower while 10 effects are active at the root. Every holder
// receives the matching modifiers of all ten at registration.
void BM_RegisterFloors(benchmark::State& state) {
    const std::vector<EffectPtr> effects = TenEffects();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EffectsSystem::Reset();
        auto tower = std::make_unique<TowerHolder>();
        EffectsSystem::RegisterContext(*tower, nullptr, true);
        for (const EffectPtr& e : effects) EffectsSystem::AddEffect(e, nullptr);
        std::vector<std::unique_ptr<Floor>> floors;
        floors.reserve(kFloors);
        for (int i = 0; i < kFloors; ++i) floors.push_back(std::make_unique<Floor>());
        const std::uint64_t before = g_allocations;
        state.ResumeTiming();

        for (auto& floor : floors) floor->Register(*tower);

        state.PauseTiming();
        allocations += g_allocations - before;
        const Floor& last = *floors.back();
        if (EffectsSystem::RegisteredCount() != 1 + kFloors * kHoldersPerFloor || last.lineA.productPrice.modifiers.size() != 2 ||
            last.lineB.productionTime.modifiers.size() != 2 || last.employees[4].actorSpeed.modifiers.size() != 2 ||
            last.field.tipRewardMult.Value() != 4.5) {
            state.SkipWithError("the floors did not receive the effects");
        }
        floors.clear();
        tower.reset();
        EffectsSystem::Reset();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ns_per_floor"] = benchmark::Counter(iterations * kFloors, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_floor"] = static_cast<double>(allocations) / (iterations * kFloors);
    state.counters["allocs_per_holder"] = static_cast<double>(allocations) / (iterations * kFloors * kHoldersPerFloor);
}
BENCHMARK(BM_RegisterFloors)->Name("economy/RegisterFloors")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
