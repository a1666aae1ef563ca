#pragma once
// Grid path finding for the actors of a floor: a best-first search in the manner of A* over the
// play field's walkability grid, eight neighbours per cell, a Manhattan estimate and a cost of 1
// per step.
//
// The search deliberately never lowers the cost of a node it has already opened, so the path it
// returns follows the order of discovery and need not be the shortest. Actors and layouts are tuned
// to exactly these paths; do not "improve" the search into a textbook A*.
//
// The search works in cell units: a position's whole parts are the column and the row.
#include <glm/vec2.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace idle {

// One cell of the search grid. Parent, DistanceToTarget and Cost are written by the latest search
// that reached the node and kept until another search reaches it. The cell, position,
// walkability and weight are fixed by the grid (they change through PathGrid::SetWalkable and
// SetWeight, because the grid keeps a copy of walkability folded into the search marks and counts
// its changes for the paths remembered over it).
class Node {
public:
    static constexpr int NODE_SIZE = 1;  // divisor applied to search positions
    static constexpr std::int32_t kNoParent = -1;
    static constexpr std::int32_t kSearchStart = -2;  // reached directly from the search's start

    Node() = default;
    Node(glm::vec2 pos, bool walkable, float weight) : position_(pos), walkable_(walkable), weight_(weight) {}

    // Flat grid index (PathGrid::IndexOf) of the node this one was reached from, kSearchStart
    // when it was a neighbour of the start cell, kNoParent when never reached. An index rather
    // than a pointer, so that nothing dangles when a search or grid goes away.
    std::int32_t Parent = kNoParent;
    float DistanceToTarget = -1.0f;  // -1 until set
    float Cost = 1.0f;               // cost from the start; 1 until set

    // (column, row) for grid nodes: the grid's cell sizes are 1, the search's unit.
    glm::vec2 Position() const { return position_; }
    bool Walkable() const { return walkable_; }
    float Weight() const { return weight_; }  // cost of entering this node (whole numbers keep searches fast)
    int row() const { return row_; }
    int col() const { return col_; }

    // The estimated total cost by which the open list is ordered; -1 while unset.
    float F() const { return (DistanceToTarget == -1.0f || Cost == -1.0f) ? -1.0f : DistanceToTarget + Cost; }

private:
    friend class PathGrid;
    friend class Astar;
    glm::vec2 position_{0.0f, 0.0f};
    bool walkable_ = true;
    float weight_ = 1.0f;
    std::int32_t row_ = 0;
    std::int32_t col_ = 0;
};

// The walkability grid of one floor: cols x rows nodes, node (col, row) at position (col, row).
// Stored column by column (index = col * rows + row), the same shape as a list of columns.
// It also holds the per-cell marks of the searches over it (one search at a time).
class PathGrid {
public:
    PathGrid() : PathGrid(0, 0) {}
    PathGrid(int cols, int rows);  // every node walkable, weight 1
    PathGrid(const PathGrid&) = default;
    PathGrid(PathGrid&&) noexcept = default;
    // A grid assigned over another counts as a change of it (see Version).
    PathGrid& operator=(const PathGrid& other);
    PathGrid& operator=(PathGrid&& other) noexcept;

    int GridCols() const { return cols_; }
    int GridRows() const { return rows_; }
    std::size_t NodeCount() const { return nodes_.size(); }

    bool Contains(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < rows_; }
    std::int32_t IndexOf(int col, int row) const { return col * rows_ + row; }

    // Cells must be inside the grid (checked only by assertion).
    Node& At(int col, int row);
    const Node& At(int col, int row) const;
    Node& operator[](std::int32_t index) { return nodes_[static_cast<std::size_t>(index)]; }
    const Node& operator[](std::int32_t index) const { return nodes_[static_cast<std::size_t>(index)]; }

    void SetWalkable(int col, int row, bool walkable);
    void SetWeight(int col, int row, float weight);
    // Counts changes of walkability and weights (and assignments): while it stands still, a search
    // between two cells finds what it found before.
    std::uint64_t Version() const { return version_; }

    // The node a search reached `node` from, or none (never reached, or reached from the start).
    const Node* ParentOf(const Node& node) const { return node.Parent >= 0 ? &nodes_[static_cast<std::size_t>(node.Parent)] : nullptr; }

private:
    friend class Astar;
    static constexpr std::uint32_t kBlocked = 0xFFFFFFFFu;

    int Padded(int col, int row) const { return (col + 1) * stride_ + row + 1; }
    std::uint32_t NextSearchMark();  // the "open" mark of a new search; "closed" is one above
    void ResetMarks();

    int cols_ = 0;
    int rows_ = 0;
    std::vector<Node> nodes_;
    // Search marks on the cells plus a border of one cell: a cell is open in the running search
    // when its mark equals the search's open mark, closed at one above, unseen below; border and
    // unwalkable cells hold kBlocked, above every search's marks, so one comparison rules out all
    // cells a search must skip. Nothing is cleared between searches.
    std::vector<std::uint32_t> marks_;
    int stride_ = 2;  // rows + 2
    std::uint32_t generation_ = 0;
    int padDelta_[8] = {};   // neighbour offsets in marks_
    int nodeDelta_[8] = {};  // neighbour offsets in nodes_
    std::uint64_t version_ = 0;
};

// One step of a found path: a copy of the node's cell and position, so that a path held by a
// walking actor is not changed by the searches of other actors on the same grid.
struct PathStep {
    int col = 0;
    int row = 0;
    glm::vec2 Position{0.0f, 0.0f};

    bool operator==(const PathStep&) const = default;
};

// A found path as a stack: the top is the first step after the start, the bottom the end cell.
class PathStack {
public:
    bool Empty() const { return steps_.empty(); }
    std::size_t Count() const { return steps_.size(); }
    const PathStep& Peek() const { return steps_.back(); }  // must not be empty
    PathStep Pop();                                         // must not be empty
    void Clear() { steps_.clear(); }

    // The steps in walking order (top of the stack first).
    std::vector<PathStep> InWalkingOrder() const { return {steps_.rbegin(), steps_.rend()}; }

private:
    friend class Astar;
    std::vector<PathStep> steps_;  // back() is the top
};

// The neighbours of a node, in the search's fixed order.
struct AdjacentNodes {
    std::array<Node*, 8> nodes{};
    int count = 0;

    Node* const* begin() const { return nodes.data(); }
    Node* const* end() const { return nodes.data() + count; }
    int size() const { return count; }
    Node* operator[](int i) const { return nodes[static_cast<std::size_t>(i)]; }
};

// The search over one grid. The grid is owned by the play field and must outlive the search (both
// live as long as the floor). Main thread only: a search writes into the shared grid nodes.
class Astar {
public:
    explicit Astar(PathGrid& grid);  // diagonal moves enabled
    ~Astar();
    Astar(Astar&&) noexcept;
    Astar& operator=(Astar&&) noexcept;

    bool IsDiagonalEnabled = true;

    PathGrid& Grid() { return *grid_; }
    const PathGrid& Grid() const { return *grid_; }
    int GridCols() const { return grid_->GridCols(); }
    int GridRows() const { return grid_->GridRows(); }

    // The path from the cell of Start to the cell of End, or none when End cannot be reached.
    // Start equal to End gives a stack holding only the start cell.
    std::optional<PathStack> FindPath(glm::vec2 Start, glm::vec2 End);
    // The same, writing into `path` (its storage is reused); false and an empty `path` when there
    // is no path.
    bool FindPath(glm::vec2 Start, glm::vec2 End, PathStack& path);

    // FindPath's answer, remembered per start and end cell: actors walk between the same few cells
    // all day. A change of the grid (its Version) or of IsDiagonalEnabled forgets every path. A
    // remembered answer leaves the nodes' search fields (Parent, Cost, ...) as they are.
    std::optional<PathStack> FindPathRemembered(glm::vec2 Start, glm::vec2 End);
    bool FindPathRemembered(glm::vec2 Start, glm::vec2 End, PathStack& path);

    // Neighbours of `n` inside the grid, in this order: (x, y+1), (x, y-1), (x-1, y), (x+1, y),
    // then, with diagonals, (x+1, y+1), (x+1, y-1), (x-1, y-1), (x-1, y+1). Walkability is not
    // tested here.
    AdjacentNodes GetAdjacentNodes(const Node& n);

private:
    // The open list, ordered by (F, order of entry). F is a whole number on every grid whose
    // weights are whole numbers, so it is kept as buckets of F, each a first-in first-out list:
    // push and pop take constant time. An F that is not a whole number, or too large for the
    // buckets, moves the whole list into a binary heap on the same ordering for the rest of the
    // search.
    class OpenList {
    public:
        void Reset(std::size_t slots, int bucketCount);
        void Push(std::int32_t slot, float f);
        std::int32_t Pop();  // must not be empty
        bool Empty() const { return size_ == 0; }

    private:
        void SpillToHeap();
        void PushHeap(std::int32_t slot, float f);

        std::vector<std::int32_t> next_;  // per slot: the next slot of its bucket, -1 at the end
        std::vector<std::int32_t> head_;  // per bucket; valid where bucketMark_ == search_
        std::vector<std::int32_t> tail_;
        std::vector<std::uint32_t> bucketMark_;
        std::uint32_t search_ = 0;
        int bucketCount_ = 0;
        int minKey_ = 0;  // no bucket below holds an entry
        int maxKey_ = -1;
        std::size_t size_ = 0;
        std::uint32_t nextOrder_ = 0;  // heap mode only
        bool heapMode_ = false;
        std::vector<std::uint64_t> heap_;    // (F, order) packed so one integer comparison orders them
        std::vector<std::int32_t> byOrder_;  // order of entry -> slot, in heap mode
    };

    // Opens the walkable neighbours of the search's start (which need not lie on the grid), with
    // full bounds checks.
    void OpenNeighboursOfStart(std::uint32_t openMark, glm::vec2 endPos);
    template <int Directions>
    void OpenGridNeighbours(std::int32_t current, int padded, float curCost, std::uint32_t openMark, glm::vec2 endPos);
    void Open(Node& nb, std::int32_t idx, std::int32_t parent, float parentCost, glm::vec2 endPos);

    struct Memory;

    PathGrid* grid_;
    OpenList open_;
    Node start_;                      // the temporary start node of the running search
    std::unique_ptr<Memory> memory_;  // FindPathRemembered's answers, made on first use
};

}  // namespace idle
