#pragma once
// The broad phase of the trigger pass: cubic cells over the colliders' world boxes. A box's cells
// run from the cell of its low corner to the cell of its high one, by a function that never
// decreases along an axis (positions beyond the grid fall into its border cells), so two boxes
// that touch always share a cell, whatever part of the world the grid was laid over. A box over
// too many cells, or one that is not a number, is kept apart ("wide") and tested against every
// search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::physics {

// A collider's world box (its Bounds min and max) and trigger flag, packed for the pair search.
struct SlotBox {
    glm::vec3 lo{0.0f}, hi{0.0f};
    bool trigger = false;
    // The same test as Bounds::Intersects; false when either box is not a number.
    bool Meets(const SlotBox& o) const {
        return lo.x <= o.hi.x && hi.x >= o.lo.x && lo.y <= o.hi.y && hi.y >= o.lo.y && lo.z <= o.hi.z && hi.z >= o.lo.z;
    }
};

// The cells a box reaches into, inclusive on both ends.
struct CellRange {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool wide = false;
    bool operator==(const CellRange&) const = default;
};

// A grid of cells, each listing the slots whose boxes reach into it.
struct CellGrid {
    // A box over more cells than this is listed as wide.
    static constexpr int kMaxCellsPerBox = 64;

    glm::vec3 origin{0.0f};
    float cellSize = 2.0f;
    int dims[3] = {1, 1, 1};
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<std::uint32_t> wide;
    std::vector<CellRange> ranges;  // per slot, of the slots listed
    bool valid = false;

    // Inline: the trigger pass asks for the range of every box that moved.
    int CellOf(float v, int axis) const {
        const float t = (v - origin[axis]) / cellSize;
        if (!(t >= 0.0f)) return 0;
        if (t >= static_cast<float>(dims[axis])) return dims[axis] - 1;
        return std::min(static_cast<int>(t), dims[axis] - 1);
    }
    CellRange RangeOf(const SlotBox& b) const {
        CellRange r;
        long count = 1;
        for (int a = 0; a < 3; ++a) {
            if (!(b.lo[a] <= b.hi[a])) {
                r.wide = true;
                return r;
            }
            r.lo[a] = CellOf(b.lo[a], a);
            r.hi[a] = CellOf(b.hi[a], a);
            count *= r.hi[a] - r.lo[a] + 1;
        }
        r.wide = count > kMaxCellsPerBox;
        return r;
    }
    std::size_t CellIndex(int x, int y, int z) const {
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(dims[1]) + static_cast<std::size_t>(y)) *
                   static_cast<std::size_t>(dims[2]) +
               static_cast<std::size_t>(z);
    }
    // Lists a slot in the cells of ranges[slot], or as wide; Erase takes it out of them again.
    void Insert(std::size_t slot);
    void Erase(std::size_t slot);
    // Lays the grid over the boxes of `slots` (at most maxCells cells) and lists them.
    void Build(const std::vector<SlotBox>& boxes, const std::vector<std::uint32_t>& slots, std::size_t maxCells);
};

}  // namespace engine::physics
