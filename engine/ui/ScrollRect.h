#pragma once
// A vertical scrolling list: the element it sits on is the viewport, `content` the taller element
// inside it whose top lies on the viewport's top at offset 0. The offset (how far the content is
// moved up, in the viewport's units) stays within 0 .. content height - viewport height.
//
// A finger that goes down inside the viewport and moves past the drag threshold drags the content
// with it (and the press it started on an element under it is dropped, so a drag never clicks);
// the mouse wheel over `wheelArea` (the viewport when unset) scrolls by `wheelStep` per notch.
//
// The viewport also clips: the interface's hit test gives no hit below it outside its rectangle,
// and the draw list leaves out what lies wholly outside it and hands the renderer its rectangle.
// Fingers and the wheel are read on overlay canvases, whose world space is screen pixels.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class RectTransform;

class ScrollRect final : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> wheelArea;
    float wheelStep = 120;  // viewport units per wheel notch

    float offset() const { return offset_; }
    // The largest offset: how much of the content does not fit in the viewport.
    float MaxOffset() const;
    // Moves the content to `offset` clamped to 0 .. MaxOffset().
    void SetOffset(float offset);
    void ScrollBy(float delta) { SetOffset(offset_ + delta); }

    // A list shown again starts at its top.
    void OnEnable() override { SetOffset(0); }
    void Update() override;

private:
    float offset_ = 0;
    int draggingPointer_ = 0;
    bool dragging_ = false;
};

}  // namespace engine
