#pragma once
// A rectangle in a 2D space (an element's local space or canvas units): x and y are its lower-left
// corner, y grows upwards.
#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace engine {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    static Rect FromMinMax(glm::vec2 mn, glm::vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Edges count as inside, so that a tap on the border of a button still lands on it.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    // Open overlap: rectangles that only touch along an edge do not overlap.
    bool Overlaps(const Rect& b) const { return xMin() < b.xMax() && b.xMin() < xMax() && yMin() < b.yMax() && b.yMin() < yMax(); }
    // The common part; empty (zero size, at the corner where they would meet) when they are apart.
    Rect Intersection(const Rect& b) const {
        const glm::vec2 mn = glm::max(min(), b.min());
        return FromMinMax(mn, glm::max(mn, glm::min(max(), b.max())));
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace engine
