#pragma once
// The rectangle of an interface element, kept beside the object's Transform. The Transform stays
// the one truth for placement: its local position is the element's pivot in the parent's space,
// and the anchored position is derived from it (the pivot's offset from the anchor reference point
// of the parent's rectangle). Anchors, pivot and size delta live here.
//
//   rect size        = parent size x (anchorMax - anchorMin) + sizeDelta
//   anchor reference = parent rect min + parent size x lerp(anchorMin, anchorMax, pivot)
//   local position   = anchor reference + anchoredPosition           (z left as it is)
//
// Changing anchors, pivot or size delta keeps this element's anchored position, and every element
// below keeps its own, so that stretched children follow a parent that changes size. An object
// whose parent has no RectTransform measures against a zero-size parent at its origin.
#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    // The object's RectTransform, added when it has none.
    static RectTransform* Require(GameObject* go);

    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 anchoredPosition() const;
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);

    // The rectangle in this element's own space (its pivot at the origin).
    Rect rect() const;
    glm::vec2 size() const { return rect().size(); }
    // Makes the rectangle `size` long along `axis` with the anchors as they are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetWorldCorners() const;

    // The parent's RectTransform, or null.
    RectTransform* parentRect() const;

private:
    // Applies `change` to this element's layout values while every element below keeps its
    // anchored position.
    template <class F>
    void ChangeLayout(F&& change);
    glm::vec2 AnchorReference() const;

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
