#pragma once
// Draws the interface model on top of the world: every visible graphic of the active canvases in
// draw order (world-space canvases through the camera first, then the overlay canvases by sorting
// order). Images are coloured rectangles, filled horizontally, vertically or radially; named
// sprites are drawn as generated art (rounded panels, round dots, or an icon: a coloured tile
// with the name's initial). Texts use the font's glyphs from an atlas texture, laid out exactly as
// the font's measurer measures them. Buttons look darker while pressed and greyed when they
// cannot be pressed; canvas groups fade everything under them; what lies below a scrolling list's
// viewport is cut to it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "desktop/Font.h"
#include "engine/ui/UISystem.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {
class Engine;
class Image;
class Text;
}  // namespace engine

namespace desktop {

class UiRenderer {
public:
    explicit UiRenderer(std::shared_ptr<const FontFace> font);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws over the bound frame target of `size` pixels; world-space canvases need the world's
    // view-projection (`hasCamera` false: they are left out).
    void Draw(engine::Engine& engine, glm::ivec2 size, const glm::mat4& viewProjection, bool hasCamera);

    std::size_t drawnGraphics() const { return drawn_; }

private:
    struct Vertex {
        glm::vec2 position;  // pixels, bottom-left origin
        glm::vec2 uv;        // atlas coordinates (glyphs) or 0..1 across the element
        glm::vec4 color;
        glm::vec4 shape;   // mode, corner radius (pixels), fill amount, unused
        glm::vec2 sizePx;  // the element's size in pixels
    };
    struct Glyph {
        glm::vec2 uv0{0.0f}, uv1{0.0f};
        glm::ivec2 size{0};  // bitmap pixels
    };

    void DrawImage(const engine::Image& image, const glm::vec2 (&corners)[4], const glm::vec4& color, float pixelScale);
    void DrawText(const engine::Text& text, const glm::vec2 (&corners)[4], const glm::vec4& color, float pixelScale);
    void DrawGlyphRun(std::string_view run, glm::vec2 pen, glm::vec2 right, glm::vec2 up, float fontPx, const glm::vec4& color);
    void Quad(const glm::vec2 (&corners)[4], glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color, const glm::vec4& shape,
              glm::vec2 sizePx);
    const Glyph* GlyphFor(char32_t cp, int pixelSize);
    TTF_Font* SizedFont(int pixelSize);
    void ResetAtlas();

    std::shared_ptr<const FontFace> font_;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0, atlas_ = 0;
    GLint screenSize_ = -1;
    std::size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    // Runs of vertices drawn under one clip rectangle (a scrolling list's viewport) or none.
    struct Run {
        std::size_t first = 0;
        bool clipped = false;
        engine::Rect clip;
    };
    std::vector<Run> runs_;
    std::vector<engine::UIRaycastHit> list_;
    std::vector<TextLine> lines_;
    std::vector<std::uint8_t> scratch_;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    glm::ivec2 shelf_{0};  // next free spot in the atlas
    int shelfHeight_ = 0;
    std::size_t drawn_ = 0;
};

}  // namespace desktop
