#pragma once
// Turns the window's events into what a phone would report to the engine: the mouse is one finger
// (the gesture layer makes taps and drags of it), the wheel scrolls, keys feed the key state. The
// window's own events (close, minimise, focus, resize) come back for the session to act on.
#include <SDL_events.h>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"

namespace desktop {

enum class WindowChange { None, Quit, Minimized, Restored, FocusLost, FocusGained, Resized };

// The engine's key for an SDL key, KeyCode::None for keys the game does not know.
engine::KeyCode MapKey(SDL_Keycode key);

class InputMapper {
public:
    explicit InputMapper(engine::InputSystem& input) : input_(input) {}

    // Window points to screen pixels (hi-DPI: the drawable's scale) and the screen's height in
    // pixels; the engine counts y from the bottom.
    void SetScreen(glm::vec2 pixelsPerPoint, int pixelHeight) {
        scale_ = pixelsPerPoint;
        height_ = pixelHeight;
    }
    WindowChange Handle(const SDL_Event& event);

private:
    glm::vec2 ToScreen(int x, int y) const;

    engine::InputSystem& input_;
    glm::vec2 scale_{1.0f};
    int height_ = 1;
};

// Fits the engine's screen to a window of `points` whose drawable is `pixels` large (hi-DPI: more
// pixels than points): the screen's size and density, and the mapper's scale. Canvases lay
// themselves out again from the new screen on their next frame.
void FitScreen(glm::ivec2 pixels, glm::ivec2 points, InputMapper& mapper);

}  // namespace desktop
