/*
 * Fits a rectangle to the preferred size of its text, within limits and with padding, on the axes
 * that ControlAxes selects. Update compares the text, own size and axes with those of the last fit
 * and refits when one differs or Refresh asked for it. RefreshImmediate does the fitting and
 * records the new state.
 */
#include "screens/TextSizer.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace screens {

using engine::RectTransform;

void TextSizer::LookUp() {
    _isTextNull = !Text;
    _textRectTransform = Text ? Text->rectTransform() : nullptr;
    _selfRectTransform = RectTransform::Require(gameObject());
}

void TextSizer::Refresh() {
    // Only marks the fit as due; the next Update carries it out if there is a text.
    _forceRefresh = true;
    LookUp();
}

float TextSizer::MinX() const {
    if (Controls(Mode::Horizontal)) return MinSize.x;
    // On an axis that isn't controlled the rectangle's own size sets the bound: width 300 with
    // padding 20 leaves 280 for the text to wrap in when only the height is fitted.
    return _selfRectTransform ? _selfRectTransform->size().x - Padding.x : 0.0f;
}
float TextSizer::MaxX() const {
    if (Controls(Mode::Horizontal)) return MaxSize.x;
    return _selfRectTransform ? _selfRectTransform->size().x - Padding.x : 0.0f;
}
float TextSizer::MinY() const {
    if (Controls(Mode::Vertical)) return MinSize.y;
    return _selfRectTransform ? _selfRectTransform->size().y - Padding.y : 0.0f;
}
float TextSizer::MaxY() const {
    if (Controls(Mode::Vertical)) return MaxSize.y;
    return _selfRectTransform ? _selfRectTransform->size().y - Padding.y : 0.0f;
}

void TextSizer::Update() {
    if (_isTextNull || !Text) return;
    if (Text->text() != _lastText) {
        RefreshImmediate();
        return;
    }
    const glm::vec2 d = _selfRectTransform ? _selfRectTransform->size() - _lastSize : glm::vec2(0.0f);
    // The squared distance is compared, so size changes below 0.00001 units don't cause a refit.
    if (d.x * d.x + d.y * d.y < 1e-10f && !_forceRefresh && ControlAxes == _lastControlAxes) return;
    RefreshImmediate();
}

void TextSizer::RefreshImmediate() {
    LookUp();
    RectTransform* self = _selfRectTransform.Get();
    if (_isTextNull || !self) return;
    // Every bound is read before a size changes.
    const float minX = MinX(), maxX = MaxX(), minY = MinY(), maxY = MaxY();
    const glm::vec2 preferred = Text->GetPreferredValues(maxX, maxY);
    RectTransform* textRect = ResizeTextObject ? _textRectTransform.Get() : nullptr;
    if (Controls(Mode::Horizontal)) {
        // std::clamp needs its low bound no higher than its high one, so the minimum wins if the
        // limits cross. With limits 100 to 200 and padding 20, a preferred width of 250 gives 220.
        const float width = std::clamp(preferred.x, minX, std::max(minX, maxX)) + Padding.x;
        self->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
        if (textRect && textRect != self) textRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    }
    if (Controls(Mode::Vertical)) {
        const float height = Padding.y + std::clamp(preferred.y, minY, std::max(minY, maxY));
        self->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
        if (textRect && textRect != self) textRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
    }
    _lastText = Text->text();
    // Read after resizing, so that the fit's own change isn't taken for a new one in the next
    // Update.
    _lastSize = self->size();
    _lastControlAxes = ControlAxes;
    _forceRefresh = false;
    ++_fits;
}

}  // namespace screens
