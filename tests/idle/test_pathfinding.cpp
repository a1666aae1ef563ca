/*
 * Checks a grid path search against a plain reference search and against paths written out by
 * hand. The twin tests keep one grid per search, give both the same start and end, then compare
 * the steps found and the state left in the grid nodes. Searches leave their marks in the nodes,
 * so both sides must get the same walls, weights and searches in the same order. The remaining
 * tests fix the neighbour order, the independence of returned paths, the remembered answers across
 * grid changes, and what happens off the grid.
 */
#include "idle/GridPathFinding.h"
#include "testkit/LiteralAstar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;  // (col, row)
using Cells = std::vector<Cell>;

// Popping hands out the next step to walk, so the cells come out in walking order. No path stays
// nullopt and is not turned into an empty list.
std::optional<Cells> FastCells(idle::Astar& astar, glm::vec2 start, glm::vec2 end) {
    std::optional<idle::PathStack> path = astar.FindPath(start, end);
    if (!path) return std::nullopt;
    Cells out;
    while (!path->Empty()) {
        const idle::PathStep step = path->Pop();
        out.emplace_back(step.col, step.row);
    }
    return out;
}

std::optional<Cells> LiteralCells(testsupport::LiteralAstar& astar, glm::vec2 start, glm::vec2 end) {
    auto path = astar.FindPath(start, end);
    if (!path) return std::nullopt;
    return testsupport::LiteralAstar::Cells(*path);
}

// Both results are compared as text, so a failed check prints the two routes: {1,1},{2,2} becomes
// "(1,1)(2,2)". No path reads "none", which keeps it apart from an empty path.
std::string Describe(const std::optional<Cells>& cells) {
    if (!cells) return "none";
    std::string s;
    for (const Cell& c : *cells) s += "(" + std::to_string(c.first) + "," + std::to_string(c.second) + ")";
    return s;
}

// The fast search's grid and the literal search's grid, kept with the same walkability.
struct TwinGrids {
    // Must stay declared before fast: members are initialised in declaration order, and fast is
    // built from this grid.
    idle::PathGrid grid;
    idle::Astar fast;
    testsupport::LiteralAstar literal;

    // The same walls take two routes: the literal grid asks the predicate while it is set up, the
    // fast one gets them afterwards through SetWalkable. Both diagonal flags have to be set alike,
    // or the paths would differ for a reason outside the search.
    TwinGrids(int cols, int rows, const std::set<Cell>& blocked, bool diagonals = true)
        : grid(cols, rows), fast(grid), literal(cols, rows, [&](int c, int r) {
              return !blocked.count({c, r});
          }) {
        for (const Cell& b : blocked) grid.SetWalkable(b.first, b.second, false);
        fast.IsDiagonalEnabled = diagonals;
        literal.IsDiagonalEnabled = diagonals;
    }

    // Walls may change after construction through here only as a pair; a change to one grid would
    // show up as a difference between the searches.
    void SetWalkable(int col, int row, bool walkable) {
        grid.SetWalkable(col, row, walkable);
        literal.Grid[col][row].Walkable = walkable;
    }

    // Parent, estimate and cost of every grid node equal in both grids; the empty string if so.
    std::string NodeStateDifference() const {
        // Goes column by column and stops at the first node that differs, so a failure names a
        // single cell to look at.
        for (int c = 0; c < grid.GridCols(); ++c) {
            for (int r = 0; r < grid.GridRows(); ++r) {
                const idle::Node& a = grid.At(c, r);
                const testsupport::LiteralNode& b = literal.Grid[c][r];
                std::int32_t parent = idle::Node::kNoParent;
                if (b.Parent != nullptr) {
                    // A literal parent may be a start node that is not one of the grid's own,
                    // though it carries a grid cell's col and row. Comparing addresses tells the
                    // two apart, and the separate one corresponds to kSearchStart in the fast
                    // grid. The lookup indexes by the parent's col and row, so the start must lie
                    // on the grid.
                    const bool inGrid = b.Parent == &literal.Grid[b.Parent->col][b.Parent->row];
                    parent = inGrid ? grid.IndexOf(b.Parent->col, b.Parent->row) : idle::Node::kSearchStart;
                }
                // Costs and estimates are compared exactly, without tolerance: a tiny difference
                // could already change which node is taken next.
                if (a.Parent != parent || a.Cost != b.Cost || a.DistanceToTarget != b.DistanceToTarget)
                    return "node (" + std::to_string(c) + "," + std::to_string(r) + ")";
            }
        }
        return "";
    }
};

// Fewest steps from start to end over walkable cells, eight neighbours; -1 if unreachable.
int ShortestSteps(const idle::PathGrid& grid, Cell start, Cell end, bool diagonals) {
    // Differs from the search itself, which answers start equals end with one step; callers
    // comparing lengths have to leave that case out.
    if (start == end) return 0;
    // A breadth-first search in which -1 means "not reached yet", so the distances also serve as
    // the visited marks.
    std::vector<int> dist(grid.NodeCount(), -1);
    std::deque<Cell> queue{start};
    dist[static_cast<std::size_t>(grid.IndexOf(start.first, start.second))] = 0;
    // The four straight directions come first, so cutting the loop at 4 leaves the diagonals out.
    const int dirs[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        const int d0 = dist[static_cast<std::size_t>(grid.IndexOf(c.first, c.second))];
        for (int d = 0; d < (diagonals ? 8 : 4); ++d) {
            const int nc = c.first + dirs[d][0], nr = c.second + dirs[d][1];
            // Contains has to come before At, which needs a cell of the grid. Walls are tested on
            // entering a cell, so an unwalkable start does not stop the walk, as in the search
            // under test.
            if (!grid.Contains(nc, nr) || !grid.At(nc, nr).Walkable()) continue;
            int& nd = dist[static_cast<std::size_t>(grid.IndexOf(nc, nr))];
            if (nd >= 0) continue;
            nd = d0 + 1;
            // Cells are reached in order of distance, so the first time the end is seen its
            // distance is already the smallest.
            if (Cell{nc, nr} == end) return nd;
            queue.push_back({nc, nr});
        }
    }
    return -1;
}

struct SearchCase {
    const char* name;
    int cols, rows;
    std::set<Cell> blocked;
    glm::vec2 start, end;
    bool diagonals;
    // nullopt means no path. The start cell is not part of a path unless it is also the end.
    std::optional<Cells> expected;
};

// Holds both searches to written answers, so a mistake they share would show too. In the 5x5 case
// (0,1)(1,2)(2,2)(3,3)(4,4) would take five steps, yet the six-step route is the required one: the
// search is held to its own order of discovery, not to the shortest path.
TEST(GridPathFinding, FindsTheDiscoveryOrderPath) {
    const std::vector<SearchCase> cases = {
        {"open 3x3, two diagonal steps", 3, 3, {}, {0, 0}, {2, 2}, true, Cells{{1, 1}, {2, 2}}},
        {"3x1 with the middle blocked", 3, 1, {{1, 0}}, {0, 0}, {2, 0}, true, std::nullopt},
        {"unwalkable end", 3, 3, {{2, 2}}, {0, 0}, {2, 2}, true, std::nullopt},
        {"no diagonals: y+1 first, ties keep discovery order", 3, 3, {}, {0, 0}, {2, 2}, false, Cells{{0, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {"5x5 detour of six steps where five would do",
         5,
         5,
         {{0, 2}, {1, 1}, {2, 1}, {2, 3}, {3, 2}, {4, 1}},
         {0, 0},
         {4, 4},
         true,
         Cells{{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 4}}},
        {"diagonal between two blocked cells", 2, 2, {{1, 0}, {0, 1}}, {0, 0}, {1, 1}, true, Cells{{1, 1}}},
        {"start equals end", 3, 3, {}, {1, 1}, {1, 1}, true, Cells{{1, 1}}},
        {"start equals end on an unwalkable cell", 3, 3, {{1, 1}}, {1, 1}, {1, 1}, true, Cells{{1, 1}}},
        {"the start cell itself may be unwalkable", 3, 1, {{0, 0}}, {0, 0}, {2, 0}, true, Cells{{1, 0}, {2, 0}}},
        {"positions truncate to their cell", 3, 3, {}, {0.9f, 0.7f}, {2.99f, 2.5f}, true, Cells{{1, 1}, {2, 2}}},
        {"straight corridor", 4, 1, {}, {0, 0}, {3, 0}, true, Cells{{1, 0}, {2, 0}, {3, 0}}},
        {"walled off", 4, 4, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}, {0, 0}, {3, 3}, true, std::nullopt},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New grids for each case, so no node state carries over from the case before.
        TwinGrids twins(c.cols, c.rows, c.blocked, c.diagonals);
        EXPECT_EQ(Describe(FastCells(twins.fast, c.start, c.end)), Describe(c.expected));
        EXPECT_EQ(Describe(LiteralCells(twins.literal, c.start, c.end)), Describe(c.expected));
        // Checked after failed searches as well, since these also leave parents and costs behind.
        EXPECT_EQ(twins.NodeStateDifference(), "");
    }
}

// The order matters because ties between equally good nodes go to the one discovered first.
// Without diagonals, (0,0) to (2,2) on an open grid therefore starts with (0,1), the neighbour one
// row up, and not with (1,0).
TEST(GridPathFinding, NeighboursComeInTheFixedOrder) {
    idle::PathGrid grid(3, 3);
    idle::Astar astar(grid);
    auto cellsOf = [](const idle::AdjacentNodes& nodes) {
        Cells out;
        for (const idle::Node* n : nodes) out.emplace_back(n->col(), n->row());
        return out;
    };
    EXPECT_EQ(cellsOf(astar.GetAdjacentNodes(grid.At(1, 1))), (Cells{{1, 2}, {1, 0}, {0, 1}, {2, 1}, {2, 2}, {2, 0}, {0, 0}, {0, 2}}));
    // In a corner the neighbours off the grid are dropped and the rest keep their order.
    EXPECT_EQ(cellsOf(astar.GetAdjacentNodes(grid.At(0, 0))), (Cells{{0, 1}, {1, 0}, {1, 1}}));
    grid.SetWalkable(1, 2, false);  // walkability is the search's business, not the neighbours'
    astar.IsDiagonalEnabled = false;
    // (1,2) is still listed although it has just been blocked, and the diagonals are gone from the
    // end of the list.
    EXPECT_EQ(cellsOf(astar.GetAdjacentNodes(grid.At(1, 1))), (Cells{{1, 2}, {1, 0}, {0, 1}, {2, 1}}));
}

// The optimised search must reproduce the literal one exactly: the same stacks and the same
// parents, estimates and costs left in every grid node, search after search on the same grids.
TEST(GridPathFinding, MatchesTheLiteralSearchOnRandomGrids) {
    // The fixed seed makes a failure repeatable, with the trace naming the grid and search. The
    // standard library's distributions may turn the same seed into other numbers on another
    // platform, so the counts at the end are lower bounds.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> sizeDist(1, 40);
    std::uniform_real_distribution<double> blockDist(0.0, 0.4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int found = 0, none = 0, longerThanShortest = 0, searches = 0;

    for (int g = 0; g < 300; ++g) {
        const int cols = sizeDist(rng), rows = sizeDist(rng);
        const double blockedShare = blockDist(rng);
        std::set<Cell> blocked;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                if (unit(rng) < blockedShare) blocked.insert({c, r});
        const bool diagonals = unit(rng) < 0.85;
        TwinGrids twins(cols, rows, blocked, diagonals);
        std::uniform_int_distribution<int> colDist(0, cols - 1), rowDist(0, rows - 1);

        for (int s = 0; s < 5; ++s) {
            // Nothing keeps these cells off the walls or apart from each other, so blocked starts,
            // blocked ends and equal cells come up too.
            const Cell start{colDist(rng), rowDist(rng)}, end{colDist(rng), rowDist(rng)};
            const glm::vec2 startPos(float(start.first), float(start.second)), endPos(float(end.first), float(end.second));
            SCOPED_TRACE("grid " + std::to_string(g) + " " + std::to_string(cols) + "x" + std::to_string(rows) + " search " +
                         std::to_string(s));
            const std::optional<Cells> fast = FastCells(twins.fast, startPos, endPos);
            const std::optional<Cells> literal = LiteralCells(twins.literal, startPos, endPos);
            // ASSERT ends the test at the first mismatch; the later searches would run on grids
            // that already differ and bury the cause.
            ASSERT_EQ(Describe(fast), Describe(literal));
            ASSERT_EQ(twins.NodeStateDifference(), "");
            ++searches;
            if (fast) {
                ++found;
                // Has to run before the wall is flipped below, so that it sees the walls the
                // search saw.
                const int shortest = ShortestSteps(twins.grid, start, end, diagonals);
                // Equal cells are left out: the search gives one step where ShortestSteps gives 0,
                // which would count as a longer path.
                if (start != end && int(fast->size()) > shortest) ++longerThanShortest;
            } else {
                ++none;
            }
            // Walls move between searches; stale node state from earlier searches must not leak.
            const Cell flip{colDist(rng), rowDist(rng)};
            twins.SetWalkable(flip.first, flip.second, !twins.grid.At(flip.first, flip.second).Walkable());
        }
    }
    // The random grids exercise all three outcomes, including paths longer than the shortest.
    EXPECT_EQ(searches, 1500);
    // These bounds keep the comparison meaningful. If a change to sizes or wall shares made nearly
    // all searches end alike, the matches above would still pass while proving little.
    EXPECT_GT(found, 500);
    EXPECT_GT(none, 50);
    EXPECT_GT(longerThanShortest, 20);
}

// Weights other than 1 take the open list off its fast path: large whole weights push F past the
// buckets, fractional ones make it a fraction. Either way, mid-search, the order must stay the
// literal one.
TEST(GridPathFinding, MatchesTheLiteralSearchWithHeavyAndFractionalWeights) {
    std::mt19937 rng(77u);
    std::uniform_int_distribution<int> sizeDist(2, 24);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const float weights[] = {0.5f, 1.5f, 2.25f, 3.0f, 40.0f};
    int found = 0;
    for (int g = 0; g < 150; ++g) {
        const int cols = sizeDist(rng), rows = sizeDist(rng);
        std::set<Cell> blocked;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                if (unit(rng) < 0.2) blocked.insert({c, r});
        TwinGrids twins(cols, rows, blocked);
        // Up to half the cells of a grid get a weight, walls included; the others keep the
        // default.
        const double weightedShare = unit(rng) * 0.5;
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                if (unit(rng) >= weightedShare) continue;
                // The factor stays just below 5 so that the cast gives an index from 0 to 4. A
                // draw of 0.5 gives 2.4995, index 2, weight 2.25.
                const float w = weights[static_cast<std::size_t>(unit(rng) * 4.999)];
                twins.grid.SetWeight(c, r, w);
                twins.literal.Grid[c][r].Weight = w;
            }
        }
        std::uniform_int_distribution<int> colDist(0, cols - 1), rowDist(0, rows - 1);
        for (int s = 0; s < 4; ++s) {
            // The compiler may evaluate the two draws of a position in either order, so the cells
            // can differ between compilers. Both searches still get the same pair.
            const glm::vec2 start(float(colDist(rng)), float(rowDist(rng))), end(float(colDist(rng)), float(rowDist(rng)));
            SCOPED_TRACE("grid " + std::to_string(g) + " search " + std::to_string(s));
            const std::optional<Cells> fast = FastCells(twins.fast, start, end);
            ASSERT_EQ(Describe(fast), Describe(LiteralCells(twins.literal, start, end)));
            ASSERT_EQ(twins.NodeStateDifference(), "");
            if (fast) ++found;
        }
    }
    EXPECT_GT(found, 300);
}

TEST(GridPathFinding, FoundPathsAreValuesThatLaterSearchesDoNotChange) {
    idle::PathGrid grid(5, 5);
    idle::Astar astar(grid);
    std::optional<idle::PathStack> held = astar.FindPath({0, 0}, {4, 4});
    ASSERT_TRUE(held.has_value());
    // Reading the order does not pop anything, so the same stack can be read again after the other
    // searches.
    const std::vector<idle::PathStep> before = held->InWalkingOrder();

    idle::PathStack reused;
    // This form fills the caller's stack and reports success as a bool. From (4,0) to (0,4) takes
    // four diagonal steps.
    ASSERT_TRUE(astar.FindPath({4, 0}, {0, 4}, reused));
    EXPECT_EQ(reused.Count(), 4u);
    EXPECT_EQ(held->InWalkingOrder(), before);
    EXPECT_EQ(held->Peek(), (idle::PathStep{1, 1, {1.0f, 1.0f}}));

    grid.SetWalkable(0, 4, false);
    // Walling the end makes the search fail, and the four steps of the previous answer must be
    // gone from the stack.
    EXPECT_FALSE(astar.FindPath({4, 0}, {0, 4}, reused));
    EXPECT_TRUE(reused.Empty());
}

// Remembered answers must be the full search's answers, however the grid changes between them: a
// table of grids, each searched over and over between a few cells (so most answers are
// remembered ones) while walls move, weights change and diagonals go on and off.
TEST(GridPathFinding, RememberedPathsAreTheFullSearchsPaths) {
    struct GridCase {
        const char* name;
        int cols, rows;
        std::set<Cell> blocked;
    };
    std::vector<GridCase> grids = {
        {"open 6x6", 6, 6, {}},
        {"corridor with a wall across", 8, 3, {{3, 0}, {3, 1}}},
        {"5x5 detour", 5, 5, {{0, 2}, {1, 1}, {2, 1}, {2, 3}, {3, 2}, {4, 1}}},
        {"single row", 7, 1, {}},
        {"walled off", 4, 4, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    };
    std::mt19937 rng(4242u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int g = 0; g < 40; ++g) {
        std::uniform_int_distribution<int> sizeDist(2, 18);
        GridCase random{"random", sizeDist(rng), sizeDist(rng), {}};
        for (int c = 0; c < random.cols; ++c)
            for (int r = 0; r < random.rows; ++r)
                if (unit(rng) < 0.25) random.blocked.insert({c, r});
        grids.push_back(random);
    }
    int remembered = 0, changes = 0;
    for (std::size_t g = 0; g < grids.size(); ++g) {
        const GridCase& gc = grids[g];
        // Two grids with the same walls: one is searched through the memory, the other in full, so
        // neither side sees what the other leaves in its nodes.
        idle::PathGrid kept(gc.cols, gc.rows), fresh(gc.cols, gc.rows);
        for (const Cell& b : gc.blocked) {
            kept.SetWalkable(b.first, b.second, false);
            fresh.SetWalkable(b.first, b.second, false);
        }
        idle::Astar memory(kept), full(fresh);
        // A few cells the searches run between, as a floor's actors do; one just off the grid.
        std::uniform_int_distribution<int> colDist(0, gc.cols - 1), rowDist(0, gc.rows - 1);
        std::vector<glm::vec2> spots = {{-1.0f, 0.0f}};
        // Five spots make at most 25 pairs of start and end for 60 searches, so pairs have to
        // repeat.
        for (int i = 0; i < 4; ++i) spots.emplace_back(float(colDist(rng)), float(rowDist(rng)));
        std::uniform_int_distribution<std::size_t> spotDist(0, spots.size() - 1);
        for (int q = 0; q < 60; ++q) {
            const glm::vec2 start = spots[spotDist(rng)], end = spots[spotDist(rng)];
            SCOPED_TRACE(std::string(gc.name) + " grid " + std::to_string(g) + " search " + std::to_string(q));
            const std::optional<Cells> expected = FastCells(full, start, end);
            idle::PathStack path;
            const bool found = memory.FindPathRemembered(start, end, path);
            ASSERT_EQ(found, expected.has_value());
            Cells got;
            for (const idle::PathStep& step : path.InWalkingOrder()) got.emplace_back(step.col, step.row);
            ASSERT_EQ(Describe(found ? std::optional<Cells>(got) : std::nullopt), Describe(expected));
            ++remembered;
            // The draw decides what changes before the next search: below 0.08 a wall flips, up to
            // 0.12 a weight is set, up to 0.14 the diagonals switch, otherwise nothing. Over 2700
            // searches that is about 378 changes, well above the bound of 200.
            const double change = unit(rng);
            if (change < 0.08) {
                const Cell flip{colDist(rng), rowDist(rng)};
                const bool walkable = !kept.At(flip.first, flip.second).Walkable();
                kept.SetWalkable(flip.first, flip.second, walkable);
                fresh.SetWalkable(flip.first, flip.second, walkable);
                ++changes;
            } else if (change < 0.12) {
                const Cell heavy{colDist(rng), rowDist(rng)};
                const float w = unit(rng) < 0.5 ? 3.0f : 1.5f;
                kept.SetWeight(heavy.first, heavy.second, w);
                fresh.SetWeight(heavy.first, heavy.second, w);
                ++changes;
            } else if (change < 0.14) {
                // A switch of diagonals leaves the grid itself untouched, so answers remembered
                // under the other setting must be told apart by something besides grid changes.
                memory.IsDiagonalEnabled = full.IsDiagonalEnabled = !full.IsDiagonalEnabled;
                ++changes;
            }
        }
    }
    // Five grids written out above and 40 random ones, 60 searches on each.
    EXPECT_EQ(remembered, 45 * 60);
    EXPECT_GT(changes, 200);
}

// A grid assigned over the searched one is a new grid: nothing remembered over the old one holds.
TEST(GridPathFinding, AGridAssignedOverTheSearchedOneForgetsItsPaths) {
    idle::PathGrid grid(4, 1);
    grid.SetWalkable(0, 0, true);  // one change, as the walled grid below has had
    idle::Astar astar(grid);
    ASSERT_TRUE(astar.FindPathRemembered({0, 0}, {3, 0}).has_value());
    idle::PathGrid walled(4, 1);
    walled.SetWalkable(2, 0, false);
    // Both grids have the same size and one change each, so comparing those would not tell them
    // apart; the assignment itself has to void the old path. With (2,0) walled, the single row has
    // no way through.
    grid = walled;
    EXPECT_FALSE(astar.FindPathRemembered({0, 0}, {3, 0}).has_value());
    // The remembered "no path" must go as well: the open row again gives (1,0), (2,0), (3,0).
    grid = idle::PathGrid(4, 1);
    EXPECT_EQ(astar.FindPathRemembered({0, 0}, {3, 0})->Count(), 3u);
}

// Callers pass cells of the grid; anything else must still answer "no path" rather than crash.
TEST(GridPathFinding, PositionsOutsideTheGridFindNoPath) {
    idle::PathGrid grid(3, 3);
    idle::Astar astar(grid);
    EXPECT_FALSE(astar.FindPath({0, 0}, {3, 0}).has_value());
    EXPECT_FALSE(astar.FindPath({0, 0}, {-1, -1}).has_value());
    EXPECT_FALSE(astar.FindPath({-5, -5}, {2, 2}).has_value());
    // Converting NaN, or a value such as 3e9 beyond the range of a 32-bit int, to int is undefined
    // in C++, so such positions have to be turned away before any cast.
    EXPECT_FALSE(astar.FindPath({0, 0}, {NAN, 0}).has_value());
    EXPECT_FALSE(astar.FindPath({3e9f, 0}, {2, 2}).has_value());
    // From just outside, the search still enters the grid through the neighbours inside it.
    ASSERT_TRUE(astar.FindPath({-1, 1}, {2, 1}).has_value());
    // One step for each of the columns 0, 1 and 2. The start at (-5,-5) above fails because none
    // of its neighbours lies on the grid.
    EXPECT_EQ(astar.FindPath({-1, 1}, {2, 1})->Count(), 3u);

    // With no columns the grid has no cells, and the rows asked for are reported as 0 too.
    idle::PathGrid empty(0, 7);
    idle::Astar nothing(empty);
    EXPECT_EQ(empty.GridRows(), 0);
    EXPECT_FALSE(nothing.FindPath({0, 0}, {1, 0}).has_value());
}

}  // namespace
