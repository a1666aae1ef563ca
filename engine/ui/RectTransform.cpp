/*
 * Lays out elements relative to their parent's rectangle. Only anchors, pivot and size delta are
 * stored: the rectangle is computed up the parent chain on each call, and the anchored position is
 * derived from the transform's local position. Layout setters therefore go through ChangeLayout,
 * which notes the anchored positions before the change and writes them back after it.
 */
#include "engine/ui/RectTransform.h"

#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Without a parent rectangle the anchors span nothing, so the size is just the size delta.
Rect ParentRectOf(const RectTransform* parent) { return parent ? parent->rect() : Rect{}; }

// Every RectTransform strictly below `go`, parents before their children.
void CollectBelow(GameObject* go, std::vector<std::pair<RectTransform*, glm::vec2>>& out) {
    for (const auto& child : go->children()) {
        if (auto* rt = child->GetComponent<RectTransform>()) out.emplace_back(rt, rt->anchoredPosition());
        CollectBelow(child.get(), out);
    }
}

}  // namespace

RectTransform* RectTransform::Require(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    const Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::AnchorReference() const {
    const Rect parent = ParentRectOf(parentRect());
    // The pivot picks the point between the anchors: 0 and 1 with pivot 0.5 give 0.5, the parent's
    // middle.
    const glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parent.min() + parent.size() * anchor;
}

glm::vec2 RectTransform::anchoredPosition() const {
    const glm::vec3 local = transform()->localPosition();
    return glm::vec2(local.x, local.y) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    // Moving the pivot moves nothing below: children are placed relative to it.
    Transform* t = transform();
    const glm::vec2 p = AnchorReference() + v;
    t->SetLocalPosition({p.x, p.y, t->localPosition().z});
}

Rect RectTransform::rect() const {
    const Rect parent = ParentRectOf(parentRect());
    const glm::vec2 size = parent.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
    // The local origin is the pivot: size 100 with pivot 0.5 spans -50 to 50.
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

template <class F>
void RectTransform::ChangeLayout(F&& change) {
    std::vector<std::pair<RectTransform*, glm::vec2>> below;
    CollectBelow(gameObject(), below);
    const glm::vec2 kept = anchoredPosition();
    change();
    SetAnchoredPosition(kept);
    // Parents come first, though each write depends only on rectangles, not on positions. A child
    // anchored at the right edge with offset -10 sits at 40 in a centred parent 100 wide, and
    // moves to 90 when the parent grows to 200.
    for (auto& [rt, anchored] : below) rt->SetAnchoredPosition(anchored);
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    ChangeLayout([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    ChangeLayout([&] { anchorMax_ = v; });
}
void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    ChangeLayout([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}
void RectTransform::SetPivot(glm::vec2 v) {
    ChangeLayout([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    ChangeLayout([&] { sizeDelta_ = v; });
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Rect parent = ParentRectOf(parentRect());
    glm::vec2 delta = sizeDelta_;
    // Takes off what the anchors already contribute: for size 150 in a parent 200 wide with
    // anchors 0.25 and 0.75, the delta is 150 - 100 = 50.
    delta[i] = size - parent.size()[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(delta);
}

// Corners run from lower left to upper left, upper right and lower right.
std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    const Rect r = rect();
    const Transform* t = transform();
    return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

}  // namespace engine
