#pragma once
// The interface's font (DejaVu Sans through SDL_ttf): metrics for laying text out, shared by the
// engine's text measurer and the text drawing, so that what the layout computes is what is drawn.
// Metrics come from one reference size and scale linearly with the font size; kerning is off so
// that a line is exactly the sum of its advances.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/TextMeasurer.h"

typedef struct _TTF_Font TTF_Font;

namespace desktop {

// Decodes one UTF-8 code point at `i` and moves `i` past it (a broken byte reads as U+FFFD).
char32_t NextCodePoint(std::string_view text, std::size_t& i);

class FontFace {
public:
    static constexpr int kReferenceSize = 64;
    // The installed DejaVu Sans.
    static std::string DefaultPath();

    // Throws std::runtime_error when the font cannot be opened.
    explicit FontFace(const std::string& path = DefaultPath());
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return path_; }
    float Advance(char32_t cp, float size) const;
    float LineHeight(float size) const { return lineSkip_ * size; }
    float Ascent(float size) const { return ascent_ * size; }
    float Height(float size) const { return height_ * size; }
    // Width of a run of text on one line.
    float Width(std::string_view text, float size) const;

private:
    std::string path_;
    TTF_Font* font_ = nullptr;
    float lineSkip_ = 1.2f, ascent_ = 0.9f, height_ = 1.1f;  // per unit of size
    mutable std::unordered_map<char32_t, float> advances_;   // per unit of size
};

struct TextLine {
    std::size_t begin = 0, end = 0;  // byte range of the line's text (blanks at a wrap left out)
    float width = 0;
};

// Breaks `text` into lines at '\n' and, with a positive finite `wrapWidth`, at blanks so that
// lines stay within it (a word wider than the width keeps a line of its own).
void LayoutText(const FontFace& font, std::string_view text, float size, float wrapWidth, std::vector<TextLine>& lines);

// The engine's text measurer with the real font's metrics.
class FontTextMeasurer final : public engine::TextMeasurer {
public:
    explicit FontTextMeasurer(std::shared_ptr<const FontFace> font) : font_(std::move(font)) {}
    glm::vec2 Measure(std::string_view text, float fontSize, float wrapWidth) const override;

private:
    std::shared_ptr<const FontFace> font_;
    mutable std::vector<TextLine> lines_;
};

}  // namespace desktop
