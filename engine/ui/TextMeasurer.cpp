/*
 * Estimates text size from a fixed advance per code point. Measure turns the wrap width into a
 * number of characters, splits the text at newlines and lets WrapParagraph append the line
 * lengths. The longest line gives the width and the number of lines the height.
 */
#include "engine/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {
namespace {

std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a two-byte letter
    // once.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Line lengths (in code points) of one paragraph wrapped at `maxChars` (0: no wrapping).
void WrapParagraph(std::string_view para, std::size_t maxChars, std::vector<std::size_t>& lines) {
    if (maxChars == 0) {
        lines.push_back(CodePoints(para));
        return;
    }
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= para.size(); ++i) {
        if (i == para.size() || para[i] == ' ') {
            words.push_back(para.substr(start, i - start));
            start = i + 1;
        }
    }
    std::size_t current = 0;
    bool open = false;
    for (std::string_view w : words) {
        // With maxChars 7, words of 2, 3 and 4 letters give 2, then 2 + 1 + 3 = 6, then 11, which
        // is too long: the lines are 6 and 4.
        const std::size_t len = CodePoints(w);
        if (!open) {
            current = len;
            open = true;
        } else if (current + 1 + len <= maxChars) {
            current += 1 + len;
        } else {
            lines.push_back(current);
            current = len;
        }
    }
    // Even an empty paragraph adds a line, so Measure always has a largest element to read.
    lines.push_back(current);
}

}  // namespace

glm::vec2 FixedAdvanceTextMeasurer::Measure(std::string_view text, float fontSize, float wrapWidth) const {
    if (text.empty()) return {0.0f, 0.0f};
    const float charWidth = advance_ * fontSize;
    std::size_t maxChars = 0;
    // At least 1, because 0 means no wrapping. With charWidth 18, a width of 100 holds 5
    // characters; the small addition keeps an exact multiple from rounding down.
    if (wrapWidth > 0 && std::isfinite(wrapWidth) && charWidth > 0)
        maxChars = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(wrapWidth / charWidth + 1e-4f)));
    std::vector<std::size_t> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            WrapParagraph(text.substr(start, i - start), maxChars, lines);
            start = i + 1;
        }
    }
    const std::size_t widest = *std::max_element(lines.begin(), lines.end());
    return {static_cast<float>(widest) * charWidth, static_cast<float>(lines.size()) * lineHeight_ * fontSize};
}

}  // namespace engine
