// FindPath on a 30 by 30 floor with a fifth of its cells blocked: the optimised search against the
// literal one, over the same start and end cells. Before timing, every query is run through both
// and the program stops if any stack differs.
#include "idle/GridPathFinding.h"
#include "testkit/LiteralAstar.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = 30;
// 30 * 30 / 5 gives 180 blocked cells, which leaves 720 open ones to draw queries from.
constexpr int kBlocked = kSize * kSize / 5;

struct Floor {
    std::vector<bool> walkable;  // index col * kSize + row
    std::vector<std::pair<glm::vec2, glm::vec2>> queries;

    // The generator has a fixed seed, so repeated runs of the same build search the same floor
    // with the same queries. Shuffling the list of all indices and blocking its first 180 entries
    // blocks exactly that many distinct cells, where independent draws could hit one cell twice.
    Floor() : walkable(kSize * kSize, true) {
        std::mt19937 rng(30u);
        std::vector<int> cells(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i) cells[i] = i;
        std::shuffle(cells.begin(), cells.end(), rng);
        for (int i = 0; i < kBlocked; ++i) walkable[cells[i]] = false;
        std::vector<int> open;
        for (int i = 0; i < kSize * kSize; ++i)
            if (walkable[i]) open.push_back(i);
        // The distribution includes both its bounds, hence the - 1; open must not be empty, or the
        // subtraction would wrap around.
        std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
        for (int q = 0; q < 512; ++q) {
            // Both ends are walkable, but nothing keeps them distinct or connected, so a query may
            // start on its goal or have no path.
            const int a = open[pick(rng)], b = open[pick(rng)];
            // Undoes the col * kSize + row index: cell 65 becomes column 65 / 30 = 2, row 65 % 30
            // = 5.
            queries.push_back({glm::vec2(float(a / kSize), float(a % kSize)), glm::vec2(float(b / kSize), float(b % kSize))});
        }
    }
    bool Walkable(int c, int r) const { return walkable[c * kSize + r]; }
};

// Built on the first call and shared from then on, so both searches see the same walls and
// queries. CheckIdentical makes that first call, which keeps the construction out of the timings.
const Floor& TheFloor() {
    static const Floor floor;
    return floor;
}

struct FastSearch {
    // Must stay declared before astar, which is constructed from it: members are initialised in
    // declaration order.
    idle::PathGrid grid{kSize, kSize};
    idle::Astar astar{grid};
    idle::PathStack path;
    FastSearch() {
        for (int c = 0; c < kSize; ++c)
            for (int r = 0; r < kSize; ++r) grid.SetWalkable(c, r, TheFloor().Walkable(c, r));
    }
};

// Both searches agree on every query, or there is nothing worth timing.
void CheckIdentical() {
    FastSearch fast;
    testsupport::LiteralAstar literal(kSize, kSize, [](int c, int r) { return TheFloor().Walkable(c, r); });
    int found = 0;
    for (const auto& [start, end] : TheFloor().queries) {
        const bool ok = fast.astar.FindPath(start, end, fast.path);
        auto expected = literal.FindPath(start, end);
        // Finding no path counts as agreement when both searches report it; only found paths go on
        // to the cell comparison.
        bool same = ok == expected.has_value();
        if (same && ok) {
            std::vector<std::pair<int, int>> cells;
            for (const idle::PathStep& s : fast.path.InWalkingOrder()) cells.emplace_back(s.col, s.row);
            // Cells are compared in order, so a different route fails the check even when it is
            // equally long.
            same = cells == testsupport::LiteralAstar::Cells(*expected);
            ++found;
        }
        if (!same) {
            std::fprintf(stderr, "paths differ from (%g,%g) to (%g,%g)\n", start.x, start.y, end.x, end.y);
            std::exit(1);
        }
    }
    std::fprintf(stderr, "identical results on %zu queries (%d with a path)\n", TheFloor().queries.size(), found);
}

void BM_FindPath_Optimised(benchmark::State& state) {
    FastSearch fast;
    const auto& queries = TheFloor().queries;
    std::size_t q = 0;
    for (auto _ : state) {
        const auto& [start, end] = queries[q];
        q = (q + 1) % queries.size();
        // The same path object is passed on every iteration, unlike in the variant below that
        // returns a new stack.
        benchmark::DoNotOptimize(fast.astar.FindPath(start, end, fast.path));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FindPath_Optimised)->Name("pathfinding/FindPath_Optimised");

// The same, through the form that returns a new stack each time (one allocation per found path).
void BM_FindPath_OptimisedReturningStack(benchmark::State& state) {
    FastSearch fast;
    const auto& queries = TheFloor().queries;
    std::size_t q = 0;
    for (auto _ : state) {
        const auto& [start, end] = queries[q];
        q = (q + 1) % queries.size();
        // The returned stack is destroyed at the end of each iteration, so releasing it is timed
        // too.
        auto path = fast.astar.FindPath(start, end);
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FindPath_OptimisedReturningStack)->Name("pathfinding/FindPath_OptimisedReturningStack");

void BM_FindPath_Literal(benchmark::State& state) {
    testsupport::LiteralAstar literal(kSize, kSize, [](int c, int r) { return TheFloor().Walkable(c, r); });
    const auto& queries = TheFloor().queries;
    std::size_t q = 0;
    for (auto _ : state) {
        const auto& [start, end] = queries[q];
        q = (q + 1) % queries.size();
        auto path = literal.FindPath(start, end);
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FindPath_Literal)->Name("pathfinding/FindPath_Literal");

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the comparison runs before any benchmark.
int main(int argc, char** argv) {
    CheckIdentical();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
