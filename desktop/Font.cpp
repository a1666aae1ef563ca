/*
 * Measures text with the real font and breaks it into lines. UTF-8 is decoded one code point at a
 * time, each advance is looked up once at the reference size and scaled, and the sums decide where
 * LayoutText wraps. The measurer reduces those lines to a width and a height.
 */
#include "desktop/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace desktop {

// The index must be inside the text. Each call moves it by at least one byte, even on broken
// input, so loops over a text end.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte tells how many bytes follow. For C3 97 it is one: C3 leaves 3, then 3 * 64 +
    // 0x17 gives U+00D7.
    const int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + static_cast<std::size_t>(k));
        if ((n & 0xC0) != 0x80) {
            // The byte that broke the sequence is not consumed, as it may begin a valid character.
            i += static_cast<std::size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::string FontFace::DefaultPath() {
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
        if (std::filesystem::exists(p)) return p;
    // With neither file present, the path is still returned, so the constructor's error can name
    // it.
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

FontFace::FontFace(const std::string& path) : path_(path) {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start the font library: ") + TTF_GetError());
    font_ = TTF_OpenFont(path.c_str(), kReferenceSize);
    if (!font_) {
        // The message is copied before the library shuts down. The shutdown is done here because a
        // throwing constructor never reaches the destructor.
        const std::string why = TTF_GetError();
        TTF_Quit();
        throw std::runtime_error("cannot open the font " + path + ": " + why);
    }
    TTF_SetFontKerning(font_, 0);
    const float ref = static_cast<float>(kReferenceSize);
    lineSkip_ = static_cast<float>(TTF_FontLineSkip(font_)) / ref;
    ascent_ = static_cast<float>(TTF_FontAscent(font_)) / ref;
    height_ = static_cast<float>(TTF_FontHeight(font_)) / ref;
}

FontFace::~FontFace() {
    TTF_CloseFont(font_);
    TTF_Quit();
}

float FontFace::Advance(char32_t cp, float size) const {
    auto it = advances_.find(cp);
    if (it == advances_.end()) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        // A glyph without metrics counts as half the font size, and that value is cached like a
        // measured one.
        float a = 0.5f;
        if (TTF_GlyphMetrics32(font_, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) == 0)
            a = static_cast<float>(advance) / static_cast<float>(kReferenceSize);
        it = advances_.emplace(cp, a).first;
    }
    return it->second * size;
}

float FontFace::Width(std::string_view text, float size) const {
    float w = 0;
    for (std::size_t i = 0; i < text.size();) w += Advance(NextCodePoint(text, i), size);
    return w;
}

void LayoutText(const FontFace& font, std::string_view text, float size, float wrapWidth, std::vector<TextLine>& lines) {
    lines.clear();
    const bool wrap = wrapWidth > 0 && std::isfinite(wrapWidth);
    const float space = font.Advance(U' ', size);
    std::size_t paraStart = 0;
    // The inclusive bound gives empty text one empty line, and a trailing newline an empty last
    // line.
    while (paraStart <= text.size()) {
        std::size_t paraEnd = text.find('\n', paraStart);
        if (paraEnd == std::string_view::npos) paraEnd = text.size();
        TextLine line{paraStart, paraStart, 0};
        bool open = false;
        std::size_t wordStart = paraStart;
        while (wordStart <= paraEnd) {
            std::size_t wordEnd = text.find(' ', wordStart);
            if (wordEnd == std::string_view::npos || wordEnd > paraEnd) wordEnd = paraEnd;
            const float w = font.Width(text.substr(wordStart, wordEnd - wordStart), size);
            // With words of 40 and 50 and a blank of 10, a width of 100 holds both and 99 breaks
            // between them. The small tolerance absorbs rounding in the sums.
            if (!open) {
                line = {wordStart, wordEnd, w};
                open = true;
            } else if (!wrap || line.width + space + w <= wrapWidth + 1e-3f) {
                line.end = wordEnd;
                line.width += space + w;
            } else {
                lines.push_back(line);
                line = {wordStart, wordEnd, w};
            }
            wordStart = wordEnd + 1;
        }
        lines.push_back(line);
        paraStart = paraEnd + 1;
    }
}

glm::vec2 FontTextMeasurer::Measure(std::string_view text, float fontSize, float wrapWidth) const {
    // Empty text takes no height here, although LayoutText would give it one line.
    if (text.empty()) return {0.0f, 0.0f};
    LayoutText(*font_, text, fontSize, wrapWidth, lines_);
    float widest = 0;
    for (const TextLine& l : lines_) widest = std::max(widest, l.width);
    return {widest, static_cast<float>(lines_.size()) * font_->LineHeight(fontSize)};
}

}  // namespace desktop
