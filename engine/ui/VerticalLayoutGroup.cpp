/*
 * Each rebuild measures the children first, then fits the container if asked, and places the
 * children last, since their positions depend on the container's final rectangle.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void VerticalLayoutGroup::Rebuild() {
    RectTransform* self = RectTransform::Require(gameObject());
    std::vector<RectTransform*> items;
    for (const auto& child : gameObject()->children())
        if (auto* rt = child->GetComponent<RectTransform>(); rt && child->activeSelf() && !child->IsDestroying()) items.push_back(rt);

    float height = padding.top + padding.bottom;
    // Spacing goes only between items: heights 100 and 50, spacing 10 and padding 5 + 5 give 170.
    for (std::size_t i = 0; i < items.size(); ++i) height += items[i]->rect().height + (i > 0 ? spacing : 0.0f);
    contentHeight_ = height;
    // Resizing re-places everything below, every frame: only when the height changed.
    if (fitHeightToContent && self->rect().height != height) self->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);

    const Rect box = self->rect();
    const float innerWidth = box.width - padding.left - padding.right;
    float cursor = padding.top;  // distance from the top edge
    for (RectTransform* rt : items) {
        rt->SetAnchors({0, 1}, {0, 1});
        if (controlChildWidth) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, innerWidth);
        // Read after the width may have changed, as alignment and pivot offset both use it.
        const Rect r = rt->rect();
        float left = padding.left;
        if (childAlignment == Alignment::Center) left += (innerWidth - r.width) * 0.5f;
        else if (childAlignment == Alignment::Right) left += innerWidth - r.width;
        const glm::vec2 pivot = rt->pivot();
        // Positions the pivot relative to the top left corner, with y pointing up: cursor 5,
        // height 100 and pivot.y 0.5 give y = -55.
        rt->SetAnchoredPosition({left + pivot.x * r.width, -(cursor + (1.0f - pivot.y) * r.height)});
        cursor += r.height + spacing;
    }
}

}  // namespace engine
