#pragma once
// Stacks the active children that have a RectTransform from the top down, in sibling order, each
// at its own height, `spacing` apart, inside the padding. With `controlChildWidth` the children
// are stretched to the inner width; otherwise they keep theirs and are placed by `childAlignment`.
// With `fitHeightToContent` the container takes the height of what it holds (a scrolling list's
// content). The layout is rebuilt in the late step of every frame, and at once by Rebuild().
#include "engine/Component.h"

namespace engine {

struct RectOffset {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

class VerticalLayoutGroup final : public Behaviour {
public:
    enum class Alignment { Left, Center, Right };

    RectOffset padding;
    float spacing = 0;
    Alignment childAlignment = Alignment::Left;
    bool controlChildWidth = false;
    bool fitHeightToContent = false;

    void Rebuild();
    // Height of the stacked children with padding and spacing, as of the last rebuild.
    float contentHeight() const { return contentHeight_; }

    void OnEnable() override { Rebuild(); }
    void LateUpdate() override { Rebuild(); }

private:
    float contentHeight_ = 0;
};

}  // namespace engine
