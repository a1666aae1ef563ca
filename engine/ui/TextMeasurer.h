#pragma once
// How much room a text takes. The desktop front end plugs in the real font's metrics; tests and
// the headless game use FixedAdvanceTextMeasurer, whose numbers are easy to work out by hand.
#include <string_view>

#include <glm/vec2.hpp>

namespace engine {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width and height of `text` at `fontSize`, broken into lines at '\n' and, when `wrapWidth` is
    // positive and finite, at blanks so that lines stay within it (a single word longer than the
    // width keeps a line of its own). An empty text measures (0, 0).
    virtual glm::vec2 Measure(std::string_view text, float fontSize, float wrapWidth) const = 0;
};

// Every character (UTF-8 code point) advances `advance` x font size; every line is
// `lineHeight` x font size high. Blanks at a wrap point do not count towards either line.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
public:
    explicit FixedAdvanceTextMeasurer(float advance = 0.5f, float lineHeight = 1.25f) : advance_(advance), lineHeight_(lineHeight) {}
    glm::vec2 Measure(std::string_view text, float fontSize, float wrapWidth) const override;

private:
    float advance_;
    float lineHeight_;
};

}  // namespace engine
