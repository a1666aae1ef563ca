/*
 * Renders chosen frames of a running engine through a hidden window's context and keeps the pixels
 * of the latest one for Write. The function from Hook decides by frame number when to draw and
 * when to hold the camera, while Capture draws at once. Both attach the renderer to an engine the
 * first time they meet it.
 */
#include <algorithm>
#include <stdexcept>

#include <glm/common.hpp>

#include "desktop/GlWindow.h"
#include "desktop/Play.h"
#include "desktop/SceneRenderer.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "game/Player.h"

namespace desktop {

// Member order matters: size is clamped before the window takes it, and the window makes its
// context current before the renderer creates GL objects. Destruction runs backwards, so those
// objects go before the context.
struct ScreenshotRecorder::Impl {
    Impl(glm::ivec2 s, int frames)
        : size(glm::max(s, glm::ivec2(1))), window(WindowSettings{"Tower", size, false, false}), drawnFrames(frames) {}
    glm::ivec2 size;
    GlWindow window;
    SceneRenderer renderer;
    int drawnFrames;
    engine::Engine* attached = nullptr;
    std::vector<std::uint8_t> pixels;
    bool captured = false;
};

namespace {

// Frames before the picture in which the view stays in range, so that the popups and markers that
// follow the camera have settled where the picture shows the world.
constexpr std::uint64_t kSettleFrames = 30;

}  // namespace

void HoldViewInScrollRange() {
    Player* player = Player::Instance();
    if (!player) return;
    // The clamp needs cameraMinY to be no higher than UpperLimit. A height already in range comes
    // back unchanged, so the exact comparison below leaves the camera alone.
    const float height = std::clamp(player->CameraHeight(), player->cameraMinY, player->UpperLimit());
    if (height == player->CameraHeight()) return;
    player->SetCameraHeight(height);
    player->SnapCamera();
}

bool DisplayAvailable() { return GlWindow::DisplayAvailable(); }

ScreenshotRecorder::ScreenshotRecorder(glm::ivec2 size, int drawnFrames) : impl_(std::make_unique<Impl>(size, drawnFrames)) {}
ScreenshotRecorder::~ScreenshotRecorder() = default;

std::function<void(engine::Engine&, std::uint64_t, std::uint64_t)> ScreenshotRecorder::Hook() {
    // The function holds a plain pointer to this recorder, which must outlive it.
    return [this](engine::Engine& engine, std::uint64_t frame, std::uint64_t total) {
        if (impl_->attached != &engine) {
            // The phone's screen is the picture; the interface measures with the real font.
            engine::Screen::SetResolution(impl_->size.x, impl_->size.y);
            impl_->renderer.Attach(engine);
            impl_->attached = &engine;
        }
        // With 3 drawn frames and a total of 100, drawing starts at frame 97; frame 0 is never
        // drawn by the hook, however short the run.
        if (frame + static_cast<std::uint64_t>(impl_->drawnFrames) >= total && frame > 0) Capture(engine);
        // With a total of 100 this covers frames 70 to 99. It follows the capture, so a correction
        // shows from the next drawn frame on.
        if (frame + kSettleFrames >= total && frame < total) HoldViewInScrollRange();
    };
}

void ScreenshotRecorder::Capture(engine::Engine& engine) {
    // Repeats the hook's set-up, so that Capture also works for an engine that never ran through
    // the hook.
    if (impl_->attached != &engine) {
        engine::Screen::SetResolution(impl_->size.x, impl_->size.y);
        impl_->renderer.Attach(engine);
        impl_->attached = &engine;
    }
    impl_->renderer.Render(engine, impl_->size);
    impl_->renderer.target().ReadPixels(impl_->pixels);
    impl_->captured = true;
}

const std::vector<std::uint8_t>& ScreenshotRecorder::pixels() const { return impl_->pixels; }
glm::ivec2 ScreenshotRecorder::size() const { return impl_->size; }
bool ScreenshotRecorder::captured() const { return impl_->captured; }

bool ScreenshotRecorder::Write(const std::string& path, std::string* error) const {
    if (!impl_->captured) {
        if (error) *error = "no frame was drawn";
        return false;
    }
    return WritePng(path, impl_->pixels, impl_->size, error);
}

}  // namespace desktop
