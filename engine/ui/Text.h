#pragma once
// A label: its string, font size, alignment and colour, and the size it would like to have, as
// the engine's TextMeasurer (UISystem) measures it.
#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/Graphic.h"

namespace engine {

// Horizontal part in the low byte (left 1, centre 2, right 4), vertical part above it (top 256,
// middle 512, bottom 1024).
enum class TextAlignment : int {
    TopLeft = 257,
    Top = 258,
    TopRight = 260,
    Left = 513,
    Center = 514,
    Right = 516,
    BottomLeft = 1025,
    Bottom = 1026,
    BottomRight = 1028,
};

class Text final : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    bool wordWrapping() const { return wordWrapping_; }
    void SetWordWrapping(bool on) { wordWrapping_ = on; }

    // Width of the text on unbroken lines.
    float preferredWidth() const;
    // Height of the text wrapped at the element's current width.
    float preferredHeight() const;
    // Size of the text laid out within `maxWidth` (the height limit does not cut the text).
    glm::vec2 GetPreferredValues(float maxWidth, float maxHeight) const;

private:
    std::string text_;
    float fontSize_ = 36.0f;
    TextAlignment alignment_ = TextAlignment::TopLeft;
    bool wordWrapping_ = true;
};

}  // namespace engine
