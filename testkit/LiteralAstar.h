#pragma once
// The grid search written the plain, slow way: an open list re-sorted with a stable sort after
// every append, a closed list searched by identity, the end test scanning the whole closed list.
// It is the reference that the optimised idle::Astar is checked against (tests and benchmark),
// so it shares no code with it and is kept deliberately literal. Positions must be cells of the
// grid.
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <stack>
#include <utility>
#include <vector>

namespace testsupport {

struct LiteralNode {
    static constexpr int NODE_SIZE = 1;

    LiteralNode* Parent = nullptr;
    glm::vec2 Position{0.0f, 0.0f};
    float DistanceToTarget = -1.0f;
    float Cost = 1.0f;
    float Weight = 1.0f;
    bool Walkable = true;
    int row = 0;
    int col = 0;

    LiteralNode(glm::vec2 pos, bool walkable, float weight = 1.0f) : Position(pos), Weight(weight), Walkable(walkable) {}

    float F() const {
        if (DistanceToTarget != -1.0f && Cost != -1.0f) return DistanceToTarget + Cost;
        return -1.0f;
    }
};

class LiteralAstar {
public:
    // Grid[col][row], the node of cell (col, row) at position (col, row).
    std::vector<std::vector<LiteralNode>> Grid;
    bool IsDiagonalEnabled = true;

    template <class IsWalkable>
    LiteralAstar(int cols, int rows, IsWalkable walkable) {
        for (int c = 0; c < cols; ++c) {
            Grid.emplace_back();
            for (int r = 0; r < rows; ++r) {
                LiteralNode& n = Grid.back().emplace_back(glm::vec2(float(c), float(r)), walkable(c, r), 1.0f);
                n.row = r;
                n.col = c;
            }
        }
    }
    LiteralAstar(const LiteralAstar&) = delete;  // nodes point at each other
    LiteralAstar& operator=(const LiteralAstar&) = delete;

    int GridCols() const { return int(Grid.size()); }
    int GridRows() const { return Grid.empty() ? 0 : int(Grid[0].size()); }

    std::optional<std::stack<LiteralNode*>> FindPath(glm::vec2 Start, glm::vec2 End) {
        LiteralNode* start =
            NewTemporary(glm::vec2(float(int(Start.x / LiteralNode::NODE_SIZE)), float(int(Start.y / LiteralNode::NODE_SIZE))));
        LiteralNode* end = NewTemporary(glm::vec2(float(int(End.x / LiteralNode::NODE_SIZE)), float(int(End.y / LiteralNode::NODE_SIZE))));
        std::stack<LiteralNode*> Path;
        std::vector<LiteralNode*> OpenList;
        std::vector<LiteralNode*> ClosedList;
        std::vector<LiteralNode*> adjacencies;
        LiteralNode* current = start;

        OpenList.push_back(start);
        while (!OpenList.empty()) {
            if (std::any_of(ClosedList.begin(), ClosedList.end(),
                            [&](LiteralNode* x) { return SqrDistance(x->Position, end->Position) < 1e-10f; }))
                break;
            current = OpenList.front();
            OpenList.erase(OpenList.begin());
            ClosedList.push_back(current);
            adjacencies = GetAdjacentNodes(*current);
            for (LiteralNode* n : adjacencies) {
                if (!Contains(ClosedList, n) && n->Walkable) {
                    if (!Contains(OpenList, n)) {
                        n->Parent = current;
                        n->DistanceToTarget = std::fabs(n->Position.x - end->Position.x) + std::fabs(n->Position.y - end->Position.y);
                        n->Cost = n->Weight + n->Parent->Cost;
                        OpenList.push_back(n);
                        std::stable_sort(OpenList.begin(), OpenList.end(), [](LiteralNode* a, LiteralNode* b) { return a->F() < b->F(); });
                    }
                }
            }
        }

        if (!std::any_of(ClosedList.begin(), ClosedList.end(),
                         [&](LiteralNode* x) { return SqrDistance(x->Position, end->Position) < 1e-10f; }))
            return std::nullopt;

        LiteralNode* temp = current;
        do {
            Path.push(temp);
            temp = temp->Parent;
        } while (temp != start && temp != nullptr);
        return Path;
    }

    std::vector<LiteralNode*> GetAdjacentNodes(const LiteralNode& n) {
        std::vector<LiteralNode*> temp;
        const int row = int(n.Position.y);
        const int col = int(n.Position.x);
        if (row + 1 < GridRows()) temp.push_back(&Grid[col][row + 1]);
        if (row - 1 >= 0) temp.push_back(&Grid[col][row - 1]);
        if (col - 1 >= 0) temp.push_back(&Grid[col - 1][row]);
        if (col + 1 < GridCols()) temp.push_back(&Grid[col + 1][row]);
        if (IsDiagonalEnabled) {
            if (col + 1 < GridCols() && row + 1 < GridRows()) temp.push_back(&Grid[col + 1][row + 1]);
            if (col + 1 < GridCols() && row - 1 >= 0) temp.push_back(&Grid[col + 1][row - 1]);
            if (col - 1 >= 0 && row - 1 >= 0) temp.push_back(&Grid[col - 1][row - 1]);
            if (col - 1 >= 0 && row + 1 < GridRows()) temp.push_back(&Grid[col - 1][row + 1]);
        }
        return temp;
    }

    // The path in walking order as (col, row) of each popped node.
    static std::vector<std::pair<int, int>> Cells(std::stack<LiteralNode*> path) {
        std::vector<std::pair<int, int>> out;
        while (!path.empty()) {
            out.emplace_back(int(path.top()->Position.x), int(path.top()->Position.y));
            path.pop();
        }
        return out;
    }

private:
    static float SqrDistance(glm::vec2 a, glm::vec2 b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
    static bool Contains(const std::vector<LiteralNode*>& list, const LiteralNode* n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    // A fresh node per search, as a garbage-collected language would make; kept alive for the
    // next 32 searches so that a returned stack stays readable.
    LiteralNode* NewTemporary(glm::vec2 pos) {
        if (temporaries_.size() > 64) temporaries_.pop_front();
        temporaries_.push_back(std::make_unique<LiteralNode>(pos, true, 1.0f));
        return temporaries_.back().get();
    }
    std::deque<std::unique_ptr<LiteralNode>> temporaries_;
};

}  // namespace testsupport
