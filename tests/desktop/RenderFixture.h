#pragma once
// One offscreen GL context and renderer for a whole suite (making them is the slow part), and
// pictures read back from it that tests look into by screen position (pixels from the bottom-left,
// as the engine counts them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "desktop/GlWindow.h"
#include "desktop/SceneRenderer.h"
#include "engine/Engine.h"
#include "engine/Screen.h"

namespace desktoptest {

struct Picture {
    glm::ivec2 size{0};
    std::vector<std::uint8_t> rgba;  // top row first

    // Colour at a screen point (y up from the bottom), 0..1.
    glm::vec3 At(int x, int y) const {
        x = glm::clamp(x, 0, size.x - 1);
        y = glm::clamp(y, 0, size.y - 1);
        const std::size_t i =
            (static_cast<std::size_t>(size.y - 1 - y) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x)) * 4;
        return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
    }
    glm::vec3 At(glm::vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
    // Mean colour over [x0, x1) x [y0, y1), clamped to the picture.
    glm::vec3 Mean(int x0, int y0, int x1, int y1) const {
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, size.y); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, size.x); ++x, ++n) sum += At(x, y);
        return n ? sum / static_cast<float>(n) : sum;
    }
};

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Run by hand as by CTest: no display, and no shader cache thread for LeakSanitizer to trip on.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        window_ = std::make_unique<desktop::GlWindow>(desktop::WindowSettings{"test", {64, 64}, false, false});
        renderer_ = std::make_unique<desktop::SceneRenderer>();
    }
    static void TearDownTestSuite() {
        renderer_.reset();
        window_.reset();
    }
    void TearDown() override { engine::Screen::Reset(); }

    static desktop::SceneRenderer& renderer() { return *renderer_; }

    // Draws the engine's frame at `size` (which becomes the phone's screen) and reads it back.
    static Picture Render(engine::Engine& engine, glm::ivec2 size) {
        if (engine::Screen::width() != size.x || engine::Screen::height() != size.y) engine::Screen::SetResolution(size.x, size.y);
        renderer_->Render(engine, size);
        Picture p;
        p.size = renderer_->target().size();
        renderer_->target().ReadPixels(p.rgba);
        return p;
    }

private:
    static inline std::unique_ptr<desktop::GlWindow> window_;
    static inline std::unique_ptr<desktop::SceneRenderer> renderer_;
};

inline float Distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

// Share of the pixels of rows [r0, r1) that are warm (more red than blue): never the sky.
inline float WarmShare(const Picture& p, int r0, int r1) {
    int warm = 0, all = 0;
    for (int y = std::max(r0, 0); y < std::min(r1, p.size.y); ++y)
        for (int x = 0; x < p.size.x; ++x, ++all) {
            const glm::vec3 c = p.At(x, y);
            if (c.r > c.b + 0.05f) ++warm;
        }
    return all ? static_cast<float>(warm) / static_cast<float>(all) : 0.0f;
}

}  // namespace desktoptest
