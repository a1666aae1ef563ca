/*
 * Keeps a scroll offset within the content's overflow and turns it into the content's anchored y
 * position. Update follows at most one finger and then adds the mouse wheel. Both go through
 * SetOffset, so the clamp and the placement stay together.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

// Screen pixels per unit of the element, upwards.
float PixelsPerUnit(const RectTransform& rt) {
    const float h = rt.rect().height;
    if (h <= 1e-6f) return 1.0f;
    const auto c = rt.GetWorldCorners();
    // A viewport 400 units high whose left edge spans 800 pixels gives 2, so a finger moving 10
    // pixels scrolls 5 units.
    const float px = c[1].y - c[0].y;
    return px > 1e-6f ? px / h : 1.0f;
}

}  // namespace

float ScrollRect::MaxOffset() const {
    const RectTransform* view = GetComponent<RectTransform>();
    const RectTransform* list = content.Get();
    if (!view || !list) return 0;
    // Content 900 high in a viewport of 600 gives 300. Shorter content gives 0, never a negative
    // bound that would break the clamp in SetOffset.
    return std::max(0.0f, list->rect().height - view->rect().height);
}

void ScrollRect::SetOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, MaxOffset());
    if (RectTransform* list = content.Get()) list->SetAnchoredPosition({list->anchoredPosition().x, offset_});
}

void ScrollRect::Update() {
    const RectTransform* view = GetComponent<RectTransform>();
    if (!view || !content) return;
    // The content's height follows its rows (a bought row goes): keep the offset within it.
    if (offset_ > MaxOffset()) SetOffset(offset_);
    const float scale = PixelsPerUnit(*view);

    GestureLayer& layer = Gestures::Layer();
    const Finger* held = nullptr;
    if (dragging_) {
        for (const auto& f : layer.Fingers())
            if (f->index == draggingPointer_ && f->set && !f->up) held = f.get();
        // Another finger can take over from the next Update on, since the search for one runs only
        // while nothing is dragging.
        if (!held) dragging_ = false;
    } else {
        // The start position is tested, not the current one, so a finger that has already slid out
        // of the viewport can still begin the drag.
        for (const auto& f : layer.Fingers())
            if (f->set && !f->up && f->farthestDistance > layer.DragThresholdPixels() &&
                RectangleContainsScreenPoint(*view, f->startScreenPosition)) {
                held = f.get();
                dragging_ = true;
                draggingPointer_ = f->index;
                // The press becomes a drag: the element it went down on is not clicked.
                if (auto* ui = Engine::Current().GetSystem<UISystem>()) ui->CancelPress(f->index, f->screenPosition);
                break;
            }
    }
    if (held && held->ScreenDelta().y != 0) ScrollBy(held->ScreenDelta().y / scale);

    if (const glm::vec2 wheel = Input::mouseScrollDelta(); wheel.y != 0) {
        const RectTransform* area = wheelArea ? wheelArea.Get() : view;
        // A positive wheel step lowers the offset, towards the top: y = 1 with a wheelStep of 120
        // goes from 300 to 180.
        if (RectangleContainsScreenPoint(*area, glm::vec2(Input::mousePosition()))) ScrollBy(-wheel.y * wheelStep);
    }
}

}  // namespace engine
