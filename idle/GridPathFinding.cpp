#include "idle/GridPathFinding.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace idle {

namespace {

// Neighbour offsets (column, row) in the search's order; the first four are the straight ones.
constexpr int kOffsets[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// Whole part of a search coordinate. Cells far outside any grid (and NaN) are refused so that
// neighbour arithmetic can never overflow; no caller passes them.
bool ToCell(float v, int& out) {
    const float scaled = v / static_cast<float>(Node::NODE_SIZE);
    if (!(scaled > -1073741824.0f && scaled < 1073741824.0f)) return false;
    out = static_cast<int>(scaled);  // truncation toward zero
    return true;
}

// A float's bits as an unsigned integer of the same order (for every value but NaN), placed above
// the 32 bits of the order of entry: comparing two keys compares F first, then the entry order.
std::uint64_t OpenKey(float f, std::uint32_t order) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return (static_cast<std::uint64_t>(bits) << 32) | order;
}

}  // namespace

PathGrid::PathGrid(int cols, int rows) : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)) {
    if (cols_ == 0 || rows_ == 0) cols_ = rows_ = 0;  // no cells at all
    nodes_.reserve(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
    for (int c = 0; c < cols_; ++c) {
        for (int r = 0; r < rows_; ++r) {
            Node& n = nodes_.emplace_back(glm::vec2(static_cast<float>(c), static_cast<float>(r)), true, 1.0f);
            n.col_ = c;
            n.row_ = r;
        }
    }
    stride_ = rows_ + 2;
    for (int d = 0; d < 8; ++d) {
        padDelta_[d] = kOffsets[d][0] * stride_ + kOffsets[d][1];
        nodeDelta_[d] = kOffsets[d][0] * rows_ + kOffsets[d][1];
    }
    ResetMarks();
}

void PathGrid::ResetMarks() {
    marks_.assign(static_cast<std::size_t>(cols_ + 2) * static_cast<std::size_t>(stride_), kBlocked);
    for (int c = 0; c < cols_; ++c)
        for (int r = 0; r < rows_; ++r)
            if (At(c, r).walkable_) marks_[static_cast<std::size_t>(Padded(c, r))] = 0u;
    generation_ = 0;
}

std::uint32_t PathGrid::NextSearchMark() {
    // Two marks per search; start over long before the counter could reach kBlocked.
    if (generation_ >= 0x7FFFFFF0u) ResetMarks();
    return 2u * ++generation_;
}

// Member by member as the defaults would, but the version moves past both grids' versions, so that
// nothing remembered over the grid before is taken for an answer over the new one.
PathGrid& PathGrid::operator=(const PathGrid& other) {
    if (this == &other) return *this;
    const std::uint64_t version = std::max(version_, other.version_) + 1;
    PathGrid copy(other);
    *this = std::move(copy);
    version_ = version;
    return *this;
}

PathGrid& PathGrid::operator=(PathGrid&& other) noexcept {
    if (this == &other) return *this;
    const std::uint64_t version = std::max(version_, other.version_) + 1;
    cols_ = other.cols_;
    rows_ = other.rows_;
    nodes_ = std::move(other.nodes_);
    marks_ = std::move(other.marks_);
    stride_ = other.stride_;
    generation_ = other.generation_;
    std::copy(std::begin(other.padDelta_), std::end(other.padDelta_), std::begin(padDelta_));
    std::copy(std::begin(other.nodeDelta_), std::end(other.nodeDelta_), std::begin(nodeDelta_));
    version_ = version;
    return *this;
}

void PathGrid::SetWalkable(int col, int row, bool walkable) {
    Node& n = At(col, row);
    n.walkable_ = walkable;
    marks_[static_cast<std::size_t>(Padded(col, row))] = walkable ? 0u : kBlocked;
    ++version_;
}

void PathGrid::SetWeight(int col, int row, float weight) {
    At(col, row).weight_ = weight;
    ++version_;
}

Node& PathGrid::At(int col, int row) {
    assert(Contains(col, row));
    return nodes_[static_cast<std::size_t>(IndexOf(col, row))];
}

const Node& PathGrid::At(int col, int row) const {
    assert(Contains(col, row));
    return nodes_[static_cast<std::size_t>(IndexOf(col, row))];
}

PathStep PathStack::Pop() {
    assert(!steps_.empty());
    PathStep top = steps_.back();
    steps_.pop_back();
    return top;
}

// The remembered answers of one search object: a path found (its steps, top of the stack last) or
// none, per start and end cell, for one version of the grid and one diagonal setting.
struct Astar::Memory {
    struct Key {
        std::int32_t sx, sy, ex, ey;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const std::uint64_t a = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.sx)) << 32) | static_cast<std::uint32_t>(k.sy);
            const std::uint64_t b = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.ex)) << 32) | static_cast<std::uint32_t>(k.ey);
            return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (b >> 29));
        }
    };
    struct Answer {
        bool found = false;
        std::vector<PathStep> steps;
    };
    // Far more than the cells a floor's actors walk between; a caller asking for ever new cells
    // only makes the memory start over.
    static constexpr std::size_t kMaxAnswers = 4096;

    std::uint64_t version = 0;
    bool diagonals = true;
    std::unordered_map<Key, Answer, KeyHash> answers;
};

Astar::Astar(PathGrid& grid) : grid_(&grid) {}
Astar::~Astar() = default;
Astar::Astar(Astar&&) noexcept = default;
Astar& Astar::operator=(Astar&&) noexcept = default;

std::optional<PathStack> Astar::FindPathRemembered(glm::vec2 Start, glm::vec2 End) {
    PathStack path;
    if (!FindPathRemembered(Start, End, path)) return std::nullopt;
    return path;
}

bool Astar::FindPathRemembered(glm::vec2 Start, glm::vec2 End, PathStack& path) {
    Memory::Key key{};
    if (!ToCell(Start.x, key.sx) || !ToCell(Start.y, key.sy) || !ToCell(End.x, key.ex) || !ToCell(End.y, key.ey)) {
        path.steps_.clear();
        return false;
    }
    if (!memory_) memory_ = std::make_unique<Memory>();
    Memory& memory = *memory_;
    if (memory.version != grid_->Version() || memory.diagonals != IsDiagonalEnabled || memory.answers.size() >= Memory::kMaxAnswers) {
        memory.answers.clear();
        memory.version = grid_->Version();
        memory.diagonals = IsDiagonalEnabled;
    }
    if (auto it = memory.answers.find(key); it != memory.answers.end()) {
        path.steps_ = it->second.steps;
        return it->second.found;
    }
    // The search's cells are those of the key: FindPath truncates positions the same way.
    const bool found = FindPath(Start, End, path);
    memory.answers.emplace(key, Memory::Answer{found, path.steps_});
    return found;
}

AdjacentNodes Astar::GetAdjacentNodes(const Node& n) {
    AdjacentNodes out;
    int x = 0;
    int y = 0;
    if (!ToCell(n.position_.x, x) || !ToCell(n.position_.y, y)) return out;
    const int count = IsDiagonalEnabled ? 8 : 4;
    for (int d = 0; d < count; ++d) {
        const int nx = x + kOffsets[d][0];
        const int ny = y + kOffsets[d][1];
        if (grid_->Contains(nx, ny)) out.nodes[static_cast<std::size_t>(out.count++)] = &grid_->At(nx, ny);
    }
    return out;
}

void Astar::OpenList::Reset(std::size_t slots, int bucketCount) {
    if (next_.size() != slots) {
        next_.assign(slots, -1);
        byOrder_.assign(slots, -1);
    }
    if (bucketCount_ != bucketCount) {
        bucketCount_ = bucketCount;
        head_.assign(static_cast<std::size_t>(bucketCount), -1);
        tail_.assign(static_cast<std::size_t>(bucketCount), -1);
        bucketMark_.assign(static_cast<std::size_t>(bucketCount), 0u);
        search_ = 0;
    }
    if (++search_ == 0) {  // the stamps wrapped: forget them all
        std::fill(bucketMark_.begin(), bucketMark_.end(), 0u);
        search_ = 1;
    }
    minKey_ = bucketCount;
    maxKey_ = -1;
    size_ = 0;
    nextOrder_ = 0;
    heapMode_ = false;
    heap_.clear();
}

// The bucket path is the whole cost of most searches, so it is kept small and inline; order of
// entry within a bucket is its list order, and nothing else needs recording until a spill.
inline void Astar::OpenList::Push(std::int32_t slot, float f) {
    ++size_;
    if (!heapMode_) {
        if (f >= -1.0f && f < static_cast<float>(bucketCount_ - 1) && f == std::trunc(f)) {
            const int key = static_cast<int>(f) + 1;  // F is never below -1 here: -1 is bucket 0
            const std::size_t k = static_cast<std::size_t>(key);
            next_[static_cast<std::size_t>(slot)] = -1;
            if (bucketMark_[k] != search_) {
                bucketMark_[k] = search_;
                head_[k] = slot;
            } else if (head_[k] < 0) {
                head_[k] = slot;
            } else {
                next_[static_cast<std::size_t>(tail_[k])] = slot;
            }
            tail_[k] = slot;
            if (key < minKey_) minKey_ = key;
            if (key > maxKey_) maxKey_ = key;
            return;
        }
        SpillToHeap();
    }
    PushHeap(slot, f);
}

void Astar::OpenList::PushHeap(std::int32_t slot, float f) {
    const std::uint32_t order = nextOrder_++;
    byOrder_[order] = slot;
    heap_.push_back(OpenKey(f, order));
    std::push_heap(heap_.begin(), heap_.end(), std::greater<std::uint64_t>());
}

inline std::int32_t Astar::OpenList::Pop() {
    assert(size_ > 0);
    --size_;
    if (heapMode_) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<std::uint64_t>());
        const std::uint32_t order = static_cast<std::uint32_t>(heap_.back());
        heap_.pop_back();
        return byOrder_[order];
    }
    for (;; ++minKey_) {
        const std::size_t k = static_cast<std::size_t>(minKey_);
        if (bucketMark_[k] == search_ && head_[k] >= 0) {
            const std::int32_t slot = head_[k];
            head_[k] = next_[static_cast<std::size_t>(slot)];
            return slot;
        }
    }
}

// Entries still waiting get orders of entry afresh: bucket by bucket, each in its list order. Among
// equal F (one bucket) that keeps their order, and entries of different F need no order between
// them; every later entry gets a higher order than all of these.
void Astar::OpenList::SpillToHeap() {
    heapMode_ = true;
    heap_.clear();
    nextOrder_ = 0;
    for (int key = minKey_; key <= maxKey_; ++key) {
        const std::size_t k = static_cast<std::size_t>(key);
        if (bucketMark_[k] != search_) continue;
        for (std::int32_t slot = head_[k]; slot >= 0; slot = next_[static_cast<std::size_t>(slot)]) {
            const std::uint32_t order = nextOrder_++;
            byOrder_[order] = slot;
            heap_.push_back(OpenKey(static_cast<float>(key - 1), order));
        }
    }
    std::make_heap(heap_.begin(), heap_.end(), std::greater<std::uint64_t>());
}

std::optional<PathStack> Astar::FindPath(glm::vec2 Start, glm::vec2 End) {
    PathStack path;
    if (!FindPath(Start, End, path)) return std::nullopt;
    return path;
}

inline void Astar::Open(Node& nb, std::int32_t idx, std::int32_t parent, float parentCost, glm::vec2 endPos) {
    nb.Parent = parent;
    nb.DistanceToTarget = std::fabs(nb.position_.x - endPos.x) + std::fabs(nb.position_.y - endPos.y);
    nb.Cost = nb.weight_ + parentCost;
    open_.Push(idx, nb.F());
}

void Astar::OpenNeighboursOfStart(std::uint32_t openMark, glm::vec2 endPos) {
    PathGrid& grid = *grid_;
    const int directions = IsDiagonalEnabled ? 8 : 4;
    for (int d = 0; d < directions; ++d) {
        const int nx = start_.col_ + kOffsets[d][0];
        const int ny = start_.row_ + kOffsets[d][1];
        if (!grid.Contains(nx, ny)) continue;
        std::uint32_t& mark = grid.marks_[static_cast<std::size_t>(grid.Padded(nx, ny))];
        if (mark >= openMark) continue;  // unwalkable
        mark = openMark;
        const std::int32_t idx = grid.IndexOf(nx, ny);
        Open(grid[idx], idx, Node::kSearchStart, start_.Cost, endPos);
    }
}

template <int Directions>
inline void Astar::OpenGridNeighbours(std::int32_t current, int padded, float curCost, std::uint32_t openMark, glm::vec2 endPos) {
    PathGrid& grid = *grid_;
    for (int d = 0; d < Directions; ++d) {
        std::uint32_t& mark = grid.marks_[static_cast<std::size_t>(padded + grid.padDelta_[d])];
        if (mark >= openMark) continue;  // open or closed in this search, unwalkable or off the grid
        mark = openMark;
        const std::int32_t idx = current + grid.nodeDelta_[d];
        Open(grid[idx], idx, current, curCost, endPos);
    }
}

// The open list yields the same sequence of current nodes as a list re-sorted by F with a stable
// sort after every append: a node's F never changes while it is open (an open node is never
// updated), and among equal F the stable sort keeps the order of entry. Each node enters the open
// list at most once per search, so there are no stale entries to skip.
bool Astar::FindPath(glm::vec2 Start, glm::vec2 End, PathStack& path) {
    path.steps_.clear();
    int sx = 0, sy = 0, ex = 0, ey = 0;
    if (!ToCell(Start.x, sx) || !ToCell(Start.y, sy) || !ToCell(End.x, ex) || !ToCell(End.y, ey)) return false;

    PathGrid& grid = *grid_;
    const std::uint32_t openMark = grid.NextSearchMark();
    const std::uint32_t closedMark = openMark + 1u;
    const glm::vec2 endPos(static_cast<float>(ex), static_cast<float>(ey));
    start_ = Node(glm::vec2(static_cast<float>(sx), static_cast<float>(sy)), true, 1.0f);
    start_.col_ = sx;
    start_.row_ = sy;

    // Slot count of the open list: every grid node, then the start. With weights of 1, F is at
    // most the node count plus 1 (cost) plus cols + rows (estimate), so the buckets cover it.
    const std::int32_t startSlot = static_cast<std::int32_t>(grid.NodeCount());
    open_.Reset(grid.NodeCount() + 1, startSlot + grid.GridCols() + grid.GridRows() + 4);
    open_.Push(startSlot, start_.F());
    const bool diagonals = IsDiagonalEnabled;
    bool found = false;
    std::int32_t foundNode = Node::kNoParent;

    while (!open_.Empty() && !found) {
        const std::int32_t current = open_.Pop();
        // The end node's neighbours are still opened, as in the plain algorithm: the grid nodes'
        // parents and costs then match it exactly.
        if (current == startSlot) {
            if (start_.position_ == endPos) {
                found = true;
                foundNode = Node::kSearchStart;
            }
            OpenNeighboursOfStart(openMark, endPos);
            continue;
        }
        const Node& cur = grid[current];
        const int padded = grid.Padded(cur.col_, cur.row_);
        grid.marks_[static_cast<std::size_t>(padded)] = closedMark;
        if (cur.position_ == endPos) {
            found = true;
            foundNode = current;
        }
        if (diagonals) {
            OpenGridNeighbours<8>(current, padded, cur.Cost, openMark, endPos);
        } else {
            OpenGridNeighbours<4>(current, padded, cur.Cost, openMark, endPos);
        }
    }
    if (!found) return false;

    if (foundNode == Node::kSearchStart) {
        path.steps_.push_back({start_.col_, start_.row_, start_.position_});
        return true;
    }
    for (std::int32_t i = foundNode; i >= 0;) {
        const Node& n = grid[i];
        path.steps_.push_back({n.col_, n.row_, n.position_});
        i = n.Parent;
    }
    return true;
}

}  // namespace idle
