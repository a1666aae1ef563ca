/*
 * Draws the world and then the interface into one frame target, handing the world's camera on to
 * the interface; the constructor already makes GL objects, so a context must be current.
 */
#include "desktop/SceneRenderer.h"

#include "engine/Engine.h"
#include "engine/ui/UISystem.h"

namespace desktop {

SceneRenderer::SceneRenderer() : font_(std::make_shared<FontFace>()), ui_(font_) {}

void SceneRenderer::Attach(engine::Engine& engine) {
    engine::UISystem::Of(engine).SetTextMeasurer(std::make_shared<FontTextMeasurer>(font_));
}

void SceneRenderer::Render(engine::Engine& engine, glm::ivec2 pixels) {
    target_.Resize(pixels);
    target_.Bind();
    world_.Draw(engine, target_.size());
    ui_.Draw(engine, target_.size(), world_.viewProjection(), world_.hasCamera());
}

}  // namespace desktop
