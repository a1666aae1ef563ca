/*
 * Turns the interface's draw list into one array of coloured triangles and draws it over the frame
 * in list order. Draw works out each element's colour and pixel corners, then DrawImage or
 * DrawText adds quads through Quad, and neighbours with the same clip share a run that becomes one
 * draw call. A single shader draws all shapes, choosing by a mode stored in each vertex. Glyphs
 * are rendered on first use by SDL_ttf into a shared atlas texture, which is emptied when it is
 * full.
 */
#include "desktop/UiRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <glm/gtc/type_ptr.hpp>

#include "content/ContentLooks.h"
#include "desktop/Gl.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace desktop {
namespace {

// One texel is kept free on each side, so the largest glyph bitmap that fits is 1022 texels wide
// or high.
constexpr int kAtlasSize = 1024;
// These must match the numbers tested in the fragment shader. They are floats because they travel
// in the vertex's shape.x, and the shader rounds them back to whole numbers.
constexpr float kModeSolid = 0, kModeGlyph = 1, kModeRounded = 2, kModeRadial = 3, kModeTriangle = 4;

// Positions arrive in pixels from the bottom-left corner: on a screen 540 wide, x = 270 lands at 0
// in clip space, the middle.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aSize;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec2 vSize;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vSize = aSize;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Shapes are masks computed per pixel. RoundedBox gives the distance to the outline in pixels,
// negative inside, and clamp(0.5 - d) turns it into an edge one pixel wide: full at -0.5, half at
// 0, nothing at 0.5. Mode 3 shares the rounded box and then drops what lies beyond the filled
// turn; a point straight right of the centre is at turn 0.25, so it needs a fill of at least that.
// Mode 0 keeps the plain colour.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec2 vSize;
uniform sampler2D uAtlas;
out vec4 fragColor;
float RoundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    int mode = int(vShape.x + 0.5);
    float a = vColor.a;
    if (mode == 1) {
        a *= texture(uAtlas, vUv).r;
    } else if (mode == 4) {
        // Pointing down: the apex at the bottom middle, the base along the top.
        float d = (abs(vUv.x - 0.5) * 2.0 - vUv.y) * min(vSize.x, vSize.y) * 0.5;
        a *= clamp(0.5 - d, 0.0, 1.0);
    } else if (mode >= 2) {
        vec2 halfSize = vSize * 0.5;
        float r = min(vShape.y, min(halfSize.x, halfSize.y));
        float d = RoundedBox(vUv * vSize - halfSize, halfSize, r);
        a *= clamp(0.5 - d, 0.0, 1.0);
        if (mode == 3) {
            // Swept clockwise from the top.
            vec2 p = vUv - 0.5;
            float turn = fract(atan(p.x, p.y) / 6.2831853 + 1.0);
            if (turn > vShape.z) discard;
        }
    }
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

bool Contains(std::string_view name, std::string_view word) {
    return std::search(name.begin(), name.end(), word.begin(), word.end(), [](char a, char b) {
               // tolower is undefined for negative values, so each char is made unsigned first.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != name.end();
}

// The colour a named icon is drawn in: the goods' own colour when a goods look has that name,
// else a colour picked from the name.
glm::vec4 IconColor(std::string_view name) {
    // A look matches when its name ends in a slash followed by the whole icon name: "a/milk"
    // matches "milk", but "a/oatmilk" does not.
    for (const content::GoodsLook& look : content::GoodsLooks()) {
        const std::string_view n = look.name;
        if (n.size() > name.size() && n.substr(n.size() - name.size()) == name && n[n.size() - name.size() - 1] == '/') return look.color;
    }
    // An FNV-1a hash, so a name gets the same colour in every run.
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // The hue runs over six sectors from 0 to 6. A remainder of 90 gives hue 1.5 and x = 0.5,
    // which is (0.5, 1, 0).
    const float hue = static_cast<float>(h % 360) / 60.0f;
    const float x = 1.0f - std::abs(std::fmod(hue, 2.0f) - 1.0f);
    glm::vec3 rgb = hue < 1   ? glm::vec3(1, x, 0)
                    : hue < 2 ? glm::vec3(x, 1, 0)
                    : hue < 3 ? glm::vec3(0, 1, x)
                    : hue < 4 ? glm::vec3(0, x, 1)
                    : hue < 5 ? glm::vec3(x, 0, 1)
                              : glm::vec3(1, 0, x);
    // Mixing in a quarter of white and darkening keeps each channel between about 0.21 and 0.85,
    // so the white initial drawn on top stands out.
    return {glm::mix(rgb, glm::vec3(1.0f), 0.25f) * 0.85f, 1.0f};
}

// The button an element belongs to (on it or above it), or null.
const engine::Button* OwningButton(const engine::GameObject* go) {
    // The search starts at the element itself and goes up through its parents, so the nearest
    // button wins.
    for (; go; go = go->parent())
        for (const auto& c : go->components())
            if (auto* b = dynamic_cast<const engine::Button*>(c.get())) return b;
    return nullptr;
}

// Screen pixels per local unit of the element (the canvas's scale, or the camera's for a world-space
// canvas).
float PixelScale(const engine::RectTransform& rt, const glm::vec2 (&corners)[4]) {
    // The left edge is measured first, and the bottom edge stands in when the rectangle has no
    // height. A rectangle 50 units high that covers 100 pixels gives 2.
    const engine::Rect r = rt.rect();
    if (r.height > 1e-6f) return glm::length(corners[1] - corners[0]) / r.height;
    if (r.width > 1e-6f) return glm::length(corners[3] - corners[0]) / r.width;
    return 1.0f;
}

}  // namespace

UiRenderer::UiRenderer(std::shared_ptr<const FontFace> font) : font_(std::move(font)) {
    // Paired with TTF_Quit in the destructor. It comes before any GL object is made, so nothing is
    // left behind when it throws.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start the font library: ") + TTF_GetError());
    program_ = BuildProgram(kVertex, kFragment);
    screenSize_ = glGetUniformLocation(program_, "uScreen");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The indices and float counts must match the layout locations in kVertex, and the offsets
    // follow Vertex. The vertex array remembers the buffer, so Draw may enlarge the buffer's
    // storage without setting the attributes again.
    const auto attribute = [](GLuint index, GLint count, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, position));
    attribute(1, 2, offsetof(Vertex, uv));
    attribute(2, 4, offsetof(Vertex, color));
    attribute(3, 4, offsetof(Vertex, shape));
    attribute(4, 2, offsetof(Vertex, sizePx));
    glBindVertexArray(0);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete; the atlas has none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // This also allocates the texture's storage, which GlyphFor later fills piece by piece.
    ResetAtlas();
    vertices_.reserve(6 * 2048);
    list_.reserve(1024);
    lines_.reserve(16);
}

UiRenderer::~UiRenderer() {
    // Fonts have to be closed while the library is still running, so TTF_Quit comes last.
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    glDeleteTextures(1, &atlas_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    TTF_Quit();
}

void UiRenderer::ResetAtlas() {
    // The table and the texture are emptied together, since each entry points at a place in the
    // atlas. Pointers that GlyphFor handed out before this are no longer valid.
    glyphs_.clear();
    // Starting at 1 leaves an empty border, so linear filtering at a glyph's edge picks up nothing
    // foreign.
    shelf_ = {1, 1};
    shelfHeight_ = 0;
    scratch_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Rows are one byte per texel with no padding, while OpenGL expects rows aligned to four bytes
    // by default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
    // The atlas's corner pixel stays white: solid shapes could sample it.
}

TTF_Font* UiRenderer::SizedFont(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(font_->path().c_str(), pixelSize);
    if (f) TTF_SetFontKerning(f, 0);
    // A failed open is stored as null too, so the font file is tried only once per size.
    fonts_.emplace(pixelSize, f);
    return f;
}

const UiRenderer::Glyph* UiRenderer::GlyphFor(char32_t cp, int pixelSize) {
    // The size takes the low 16 bits and the code point those above: 'A' (65) at size 32 gives 65
    // * 65536 + 32 = 4259872. Sizes must therefore stay below 65536.
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    TTF_Font* font = SizedFont(pixelSize);
    if (!font) return nullptr;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
    // A glyph that cannot be rendered is remembered as an empty one, so it is not tried again for
    // each frame.
    if (!rendered) return &glyphs_.emplace(key, Glyph{}).first->second;
    // In this format the bytes lie in memory as R, G, B, A on every platform, so the fourth byte
    // read below is the coverage.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    const int w = rgba->w, h = rgba->h;
    // Such a bitmap would not fit an empty atlas either. Turning it away here is what keeps the
    // restart below from recursing more than once: the largest accepted size, 1022, fits exactly
    // from position 1.
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) {
        SDL_FreeSurface(rgba);
        return &glyphs_.emplace(key, Glyph{}).first->second;
    }
    // Glyphs fill rows from left to right. At x = 1010 a glyph 20 wide would reach past 1024, so a
    // new row starts one texel below the tallest glyph of the current one.
    if (shelf_.x + w + 1 > kAtlasSize) {
        shelf_ = {1, shelf_.y + shelfHeight_ + 1};
        shelfHeight_ = 0;
    }
    if (shelf_.y + h + 1 > kAtlasSize) {
        // Full: start over; the glyphs in use come back as they are drawn.
        SDL_FreeSurface(rgba);
        ResetAtlas();
        return GlyphFor(cp, pixelSize);
    }
    // The surface's rows may be padded to its pitch, so the alpha bytes are packed into tight rows
    // of w for the upload.
    scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < w; ++x) scratch_[static_cast<std::size_t>(y * w + x)] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelf_.x, shelf_.y, w, h, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
    Glyph g;
    // The bitmap's top row is uploaded first, so uv0 is the glyph's top-left and uv1 its
    // bottom-right; DrawGlyphRun swaps v to suit.
    g.uv0 = glm::vec2(shelf_) / static_cast<float>(kAtlasSize);
    g.uv1 = glm::vec2(shelf_ + glm::ivec2(w, h)) / static_cast<float>(kAtlasSize);
    g.size = {w, h};
    // The extra texel separates neighbours under linear filtering.
    shelf_.x += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return &glyphs_.emplace(key, g).first->second;
}

void UiRenderer::Quad(const glm::vec2 (&c)[4], glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color, const glm::vec4& shape,
                      glm::vec2 sizePx) {
    // Corners: bottom-left, top-left, top-right, bottom-right; uv0 at bottom-left.
    const Vertex bl{c[0], {uv0.x, uv0.y}, color, shape, sizePx};
    const Vertex tl{c[1], {uv0.x, uv1.y}, color, shape, sizePx};
    const Vertex tr{c[2], {uv1.x, uv1.y}, color, shape, sizePx};
    const Vertex br{c[3], {uv1.x, uv0.y}, color, shape, sizePx};
    vertices_.insert(vertices_.end(), {bl, tl, tr, bl, tr, br});
}

void UiRenderer::Draw(engine::Engine& engine, glm::ivec2 size, const glm::mat4& viewProjection, bool hasCamera) {
    // Clearing keeps the memory, so the arrays settle at the size of the busiest frame.
    vertices_.clear();
    runs_.clear();
    drawn_ = 0;
    engine::UISystem::Of(engine).DrawList(list_);
    const glm::vec2 screen(size);
    for (const engine::UIRaycastHit& hit : list_) {
        const engine::Graphic* graphic = hit.graphic;
        const engine::RectTransform* rt = graphic->rectTransform();
        if (!rt) continue;
        // Elements that are not overlays stand in the world and cannot be placed without a camera.
        if (!hit.overlay && !hasCamera) continue;
        glm::vec4 color = graphic->color();
        color.a = graphic->EffectiveAlpha();
        if (color.a <= 0.002f) continue;
        if (const engine::Button* button = OwningButton(graphic->gameObject())) {
            if (!button->IsInteractable()) {
                // A button that cannot be used loses three quarters of its colour and a fifth of
                // its brightness and opacity: pure red has luma 0.3 and becomes about (0.38, 0.18,
                // 0.18).
                const float luma = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
                color = {glm::mix(glm::vec3(color), glm::vec3(luma), 0.75f) * 0.8f, color.a * 0.8f};
            } else if (button->isPressed()) {
                color = {glm::vec3(color) * 0.78f, color.a};
            }
        }
        const auto world = rt->GetWorldCorners();
        glm::vec2 corners[4];
        bool behind = false;
        for (int i = 0; i < 4; ++i) {
            if (hit.overlay) {
                // Overlay corners are used as screen pixels directly, without the camera.
                corners[i] = glm::vec2(world[static_cast<std::size_t>(i)]);
            } else {
                const glm::vec4 clip = viewProjection * glm::vec4(world[static_cast<std::size_t>(i)], 1.0f);
                // One corner at or behind the camera's plane drops the whole element, because its
                // projection would be meaningless.
                if (clip.w <= 1e-6f) behind = true;
                const glm::vec2 ndc = glm::vec2(clip) / clip.w;
                // Maps -1..1 to 0..screen, the same bottom-left pixel space as the overlay's.
                corners[i] = (ndc * 0.5f + 0.5f) * screen;
            }
        }
        if (behind) continue;
        // A new run starts only when the clip changes, because the scissor cannot change within a
        // draw call. Sorting by clip instead would break the painting order.
        if (runs_.empty() || runs_.back().clipped != hit.clipped || (hit.clipped && !(runs_.back().clip == hit.clip))) {
            // The previous run got no vertices, for example from empty texts, so it is replaced
            // rather than kept.
            if (!runs_.empty() && runs_.back().first == vertices_.size()) runs_.pop_back();
            runs_.push_back({vertices_.size(), hit.clipped, hit.clip});
        }
        if (auto* image = dynamic_cast<const engine::Image*>(graphic)) {
            DrawImage(*image, corners, color, PixelScale(*rt, corners));
        } else if (auto* text = dynamic_cast<const engine::Text*>(graphic)) {
            DrawText(*text, corners, color, PixelScale(*rt, corners));
        }
        // Counts elements that reached this point, including those that added no vertices.
        ++drawn_;
    }
    if (vertices_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Storage grows by half more than needed, so a slowly growing interface does not reallocate
    // each frame: 10000 vertices reserve 15000.
    if (vertices_.size() > capacity_) {
        capacity_ = std::max<std::size_t>(vertices_.size() * 3 / 2, 4096);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
    glViewport(0, 0, size.x, size.y);
    // Depth testing is off, so order alone decides what covers what; culling is off because a
    // world-space canvas may be seen from either side.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1. With the colour's factors it would fall to 0.75 and show in a saved picture.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenSize_, screen.x, screen.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        // A run ends where the next one begins, and the last at the end of the array.
        const std::size_t end = i + 1 < runs_.size() ? runs_[i + 1].first : vertices_.size();
        if (end <= run.first) continue;
        if (run.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // The scissor takes whole pixels, so the clip is widened outwards: 10.4 to 20.2
            // becomes 10 to 21. Negative sizes are an error in OpenGL, hence the zero floor.
            const int x0 = static_cast<int>(std::floor(run.clip.xMin())), y0 = static_cast<int>(std::floor(run.clip.yMin()));
            const int x1 = static_cast<int>(std::ceil(run.clip.xMax())), y1 = static_cast<int>(std::ceil(run.clip.yMax()));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(end - run.first));
    }
    // Left on, the scissor would also limit later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void UiRenderer::DrawImage(const engine::Image& image, const glm::vec2 (&c)[4], const glm::vec4& tint, float pixelScale) {
    const glm::vec2 sizePx(glm::length(c[3] - c[0]), glm::length(c[1] - c[0]));
    if (sizePx.x < 0.5f || sizePx.y < 0.5f) return;
    const std::string_view sprite = image.sprite();
    float mode = kModeSolid, radius = 0;
    bool icon = false;
    // No picture is loaded; the sprite's name alone picks the shape. An image without a sprite
    // stays a plain rectangle.
    if (!sprite.empty()) {
        mode = kModeRounded;
        // The order of the tests matters: "rounded" and "background" both contain "round" and
        // would become fully round if the circle group came first. Panels get a quarter of their
        // shorter side as radius, up to 28 local units: at scale 1, 200x80 pixels gives 20 and
        // 400x200 gives 28.
        if (Contains(sprite, "triangle")) mode = kModeTriangle;
        else if (Contains(sprite, "rounded") || Contains(sprite, "panel") || Contains(sprite, "button") || Contains(sprite, "bubble") ||
            Contains(sprite, "bar") || Contains(sprite, "frame") || Contains(sprite, "background") || Contains(sprite, "bg"))
            radius = std::min(std::min(sizePx.x, sizePx.y) * 0.25f, 28.0f * pixelScale);
        else if (Contains(sprite, "circle") || Contains(sprite, "dot") || Contains(sprite, "coin") || Contains(sprite, "round"))
            radius = std::min(sizePx.x, sizePx.y) * 0.5f;
        else {
            icon = true;
            radius = std::min(sizePx.x, sizePx.y) * 0.28f;
        }
    }
    glm::vec4 color = tint;
    if (icon) color = IconColor(sprite) * tint;

    // Filled images: the drawn share cut from the rectangle.
    glm::vec2 uv0(0.0f), uv1(1.0f);
    glm::vec2 q[4] = {c[0], c[1], c[2], c[3]};
    const float fill = image.fillAmount();
    if (image.type() == engine::Image::Type::Filled) {
        if (fill <= 0) return;
        if (image.fillMethod() == engine::Image::FillMethod::Radial360) {
            // A radial fill keeps the whole rectangle and replaces the shape chosen above; the
            // shader cuts the sector.
            mode = kModeRadial;
        } else {
            const bool horizontal = image.fillMethod() == engine::Image::FillMethod::Horizontal;
            const bool fromEnd = image.fillOrigin() == 1;
            const auto lerp = [](glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; };
            if (horizontal) {
                // The kept span along the axis: a fill of 0.3 keeps 0 to 0.3, or 0.7 to 1 when it
                // starts from the far end.
                const float lo = fromEnd ? 1 - fill : 0, hi = fromEnd ? 1 : fill;
                q[0] = lerp(c[0], c[3], lo);
                q[1] = lerp(c[1], c[2], lo);
                q[2] = lerp(c[1], c[2], hi);
                q[3] = lerp(c[0], c[3], hi);
                uv0.x = lo;
                uv1.x = hi;
            } else {
                const float lo = fromEnd ? 1 - fill : 0, hi = fromEnd ? 1 : fill;
                q[0] = lerp(c[0], c[1], lo);
                q[3] = lerp(c[3], c[2], lo);
                q[1] = lerp(c[0], c[1], hi);
                q[2] = lerp(c[3], c[2], hi);
                uv0.y = lo;
                uv1.y = hi;
            }
        }
    }
    // Apart from the radial case, the cut part is drawn as a complete shape of its own size, so a
    // partly filled bar has rounded corners at both ends. The radius shrinks with it: 4x20 pixels
    // allow at most 2.
    const glm::vec2 partPx(glm::length(q[3] - q[0]), glm::length(q[1] - q[0]));
    if (mode == kModeRadial) Quad(q, uv0, uv1, color, {kModeRadial, radius, fill, 0}, sizePx);
    else if (mode == kModeTriangle) Quad(q, {0, 0}, {1, 1}, color, {kModeTriangle, 0, 1, 0}, partPx);
    else if (mode == kModeRounded)
        Quad(q, {0, 0}, {1, 1}, color, {kModeRounded, std::min(radius, std::min(partPx.x, partPx.y) * 0.5f), 1, 0}, partPx);
    else Quad(q, {0, 0}, {1, 1}, color, {kModeSolid, 0, 1, 0}, partPx);

    if (icon) {
        // The name's initial on the tile.
        std::size_t start = sprite.find_last_of('/');
        start = start == std::string_view::npos ? 0 : start + 1;
        // A name ending in a slash leaves no letter to draw.
        if (start < sprite.size()) {
            std::size_t i = start;
            char32_t cp = NextCodePoint(sprite, i);
            if (cp >= U'a' && cp <= U'z') cp = cp - U'a' + U'A';
            // The run is a single byte, so anything outside ASCII is shown as a question mark.
            const char letter = cp < 128 ? static_cast<char>(cp) : '?';
            const std::string_view run(&letter, 1);
            const float fontPx = sizePx.y * 0.62f;
            const glm::vec2 right = (c[3] - c[0]) / sizePx.x, up = (c[1] - c[0]) / sizePx.y;
            const float w = font_->Width(run, fontPx);
            // The pen is the line's top-left corner, so centring adds the text's height: on a tile
            // 100 pixels high, a line of 70 has its top at 85 and its bottom at 15.
            const glm::vec2 pen = c[0] + right * ((sizePx.x - w) * 0.5f) + up * ((sizePx.y + font_->Height(fontPx)) * 0.5f);
            DrawGlyphRun(run, pen, right, up, fontPx, {1.0f, 1.0f, 1.0f, tint.a});
        }
    }
}

void UiRenderer::DrawText(const engine::Text& text, const glm::vec2 (&c)[4], const glm::vec4& color, float pixelScale) {
    const std::string& s = text.text();
    if (s.empty()) return;
    const engine::Rect rect = text.rectTransform()->rect();
    const float size = text.fontSize();
    // Layout is done in local units and scaled to pixels afterwards, so line breaks do not change
    // with the window's size. A width of 0 is passed when the text does not wrap.
    LayoutText(*font_, s, size, text.wordWrapping() ? rect.width : 0.0f, lines_);
    const float lineHeight = font_->LineHeight(size);
    const float blockHeight = lineHeight * static_cast<float>(lines_.size());
    const int align = static_cast<int>(text.alignment());
    // The low byte holds the horizontal choice (2 centred, 4 right, otherwise left) and the next
    // byte the vertical one (512 middle, 1024 bottom, otherwise top).
    const int horizontal = align & 0xFF, vertical = align & 0xFF00;
    // Local units from the bottom-left corner, turned into pixels along the rectangle's edges.
    const glm::vec2 right = glm::length(c[3] - c[0]) > 0 ? glm::normalize(c[3] - c[0]) : glm::vec2(1, 0);
    const glm::vec2 up = glm::length(c[1] - c[0]) > 0 ? glm::normalize(c[1] - c[0]) : glm::vec2(0, 1);
    float top = rect.height;  // the block's top, up from the bottom edge
    // In a rectangle 100 high, a block of 40 has its top at 70 when in the middle and at 40 when
    // at the bottom.
    if (vertical == 512) top = (rect.height + blockHeight) * 0.5f;
    else if (vertical == 1024) top = blockHeight;
    const float fontPx = size * pixelScale;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const TextLine& line = lines_[i];
        float x = 0;
        if (horizontal == 2) x = (rect.width - line.width) * 0.5f;
        else if (horizontal == 4) x = rect.width - line.width;
        const float lineTop = top - lineHeight * static_cast<float>(i);
        const glm::vec2 pen = c[0] + right * (x * pixelScale) + up * (lineTop * pixelScale);
        DrawGlyphRun(std::string_view(s).substr(line.begin, line.end - line.begin), pen, right, up, fontPx, color);
    }
}

void UiRenderer::DrawGlyphRun(std::string_view run, glm::vec2 pen, glm::vec2 right, glm::vec2 up, float fontPx, const glm::vec4& color) {
    // `pen` is the top-left of the line; glyph bitmaps are as high as the font's line box. Glyphs
    // are made at a few sizes and scaled down a little: a text that grows or shrinks (a popping
    // bubble) reuses them instead of filling the atlas with every size it passes.
    static constexpr int kSizes[] = {8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 64, 80, 96, 128, 160};
    // Used when no listed size is large enough. Otherwise the first size not more than a quarter
    // pixel too small wins: 24.2 takes 24, 25 takes 28 scaled by about 0.89, and 200 takes 160
    // scaled by 1.25.
    int pixelSize = kSizes[std::size(kSizes) - 1];
    for (int s : kSizes)
        if (static_cast<float>(s) >= fontPx - 0.25f) {
            pixelSize = s;
            break;
        }
    const float scale = fontPx / static_cast<float>(pixelSize);
    // NextCodePoint moves i past the bytes it reads, so the loop has no step of its own.
    for (std::size_t i = 0; i < run.size();) {
        const char32_t cp = NextCodePoint(run, i);
        if (cp != U' ') {
            if (const Glyph* g = GlyphFor(cp, pixelSize); g && g->size.x > 0) {
                const glm::vec2 w = right * (static_cast<float>(g->size.x) * scale);
                const glm::vec2 h = up * (static_cast<float>(g->size.y) * scale);
                // The corners follow Quad's order from the bottom-left, and v is swapped because
                // the atlas holds the glyph's top row first.
                const glm::vec2 q[4] = {pen - h, pen, pen + w, pen + w - h};
                Quad(q, {g->uv0.x, g->uv1.y}, {g->uv1.x, g->uv0.y}, color, {kModeGlyph, 0, 1, 0}, glm::vec2(1.0f));
            }
        }
        // The advance uses the wanted size, not the bitmap's, so spacing does not jump when
        // another bitmap size is picked. Spaces and glyphs that could not be made still move the
        // pen.
        pen += right * font_->Advance(cp, fontPx);
    }
}

}  // namespace desktop
