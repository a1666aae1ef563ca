#pragma once
// One frame of the game as the phone would show it: the world, then the interface over it, drawn
// into a frame target of the screen's size. Attaching to an engine gives its interface the font's
// text measurer, so that layout and drawing agree.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "desktop/Font.h"
#include "desktop/Gl.h"
#include "desktop/UiRenderer.h"
#include "desktop/WorldRenderer.h"

namespace engine {
class Engine;
}

namespace desktop {

class SceneRenderer {
public:
    SceneRenderer();

    void Attach(engine::Engine& engine);
    // Draws the engine's scene into the frame target, sized to `pixels`.
    void Render(engine::Engine& engine, glm::ivec2 pixels);

    FrameTarget& target() { return target_; }
    const WorldRenderer& world() const { return world_; }
    const UiRenderer& ui() const { return ui_; }
    const std::shared_ptr<const FontFace>& font() const { return font_; }

private:
    std::shared_ptr<const FontFace> font_;
    WorldRenderer world_;
    UiRenderer ui_;
    FrameTarget target_;
};

}  // namespace desktop
