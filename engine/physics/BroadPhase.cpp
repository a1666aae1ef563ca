/*
 * Fills and maintains the cell lists of the grid. Build sizes the grid to the given boxes, stores
 * each listed slot's range and inserts it; Insert and Erase then work from that stored range
 * alone, so a slot has to be erased before its range is changed.
 */
#include "engine/physics/BroadPhase.h"

#include <cmath>
#include <limits>

namespace engine::physics {

void CellGrid::Insert(std::size_t slot) {
    const CellRange& r = ranges[slot];
    const auto s = static_cast<std::uint32_t>(slot);
    if (r.wide) {
        wide.push_back(s);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) cells[CellIndex(x, y, z)].push_back(s);
}

void CellGrid::Erase(std::size_t slot) {
    const CellRange& r = ranges[slot];
    const auto s = static_cast<std::uint32_t>(slot);
    auto take = [s](std::vector<std::uint32_t>& list) {
        const auto it = std::find(list.begin(), list.end(), s);
        if (it == list.end()) return;
        *it = list.back();
        list.pop_back();
    };
    if (r.wide) {
        take(wide);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) take(cells[CellIndex(x, y, z)]);
}

void CellGrid::Build(const std::vector<SlotBox>& boxes, const std::vector<std::uint32_t>& slots, std::size_t maxCells) {
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const std::uint32_t i : slots) {
        const SlotBox& b = boxes[i];
        for (int a = 0; a < 3; ++a) {
            // Infinite or NaN corners are left out so that one such box cannot stretch the grid.
            if (std::isfinite(b.lo[a])) lo[a] = std::min(lo[a], b.lo[a]);
            if (std::isfinite(b.hi[a])) hi[a] = std::max(hi[a], b.hi[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
        if (!(lo[a] <= hi[a])) lo[a] = hi[a] = 0.0f;
    // Cells of two units (an actor's stride, a counter's width), larger when the world is huge.
    origin = lo;
    cellSize = 2.0f;
    for (;;) {
        std::size_t total = 1;
        for (int a = 0; a < 3; ++a) {
            const double extent = static_cast<double>(hi[a]) - static_cast<double>(lo[a]);
            // The cap keeps the cast to int in range. An extent of 10 with cells of 2 gives 5 + 1
            // = 6 cells, the extra one holding the high edge.
            dims[a] = static_cast<int>(std::min(extent / cellSize, 1e6)) + 1;
            total *= static_cast<std::size_t>(dims[a]);
        }
        // Needs maxCells of at least 1, as total never falls below that and the loop would not
        // end.
        if (total <= maxCells) {
            cells.resize(total);
            break;
        }
        cellSize *= 2.0f;
    }
    // Lists kept by the resize still hold slots from an earlier build.
    for (auto& cell : cells) cell.clear();
    wide.clear();
    ranges.resize(boxes.size());
    for (const std::uint32_t i : slots) {
        ranges[i] = RangeOf(boxes[i]);
        Insert(i);
    }
    valid = true;
}

}  // namespace engine::physics
