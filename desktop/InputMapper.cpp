/*
 * Translates SDL mouse and key events into calls on the engine's input system, while changes to
 * the window itself go back to the caller as a return value. Mouse positions pass through
 * ToScreen, which uses the scale and height that FitScreen stored in the mapper, so FitScreen has
 * to run before the first event and again after every size change.
 */
#include "desktop/InputMapper.h"

#include <glm/common.hpp>

#include "engine/Screen.h"

namespace desktop {

engine::KeyCode MapKey(SDL_Keycode key) {
    using engine::KeyCode;
    // The three range mappings add an offset to the first key of a block, so the engine's letters,
    // digits and function keys must each be numbered without gaps, in SDL's order: SDLK_c is 2
    // past SDLK_a and becomes A + 2.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        default: return KeyCode::None;
    }
}

void FitScreen(glm::ivec2 pixels, glm::ivec2 points, InputMapper& mapper) {
    // A size of zero would make the division below fail, so both sizes are at least 1.
    pixels = glm::max(pixels, glm::ivec2(1));
    points = glm::max(points, glm::ivec2(1));
    // A 1080x1920 drawable in a 540x960 window gives a ratio of 2 on both axes, and so 320 DPI.
    const glm::vec2 ratio = glm::vec2(pixels) / glm::vec2(points);
    engine::Screen::SetResolution(pixels.x, pixels.y);
    // A phone's density: at 160 DPI a point is a pixel.
    engine::Screen::SetDpi(160.0f * ratio.y);
    mapper.SetScreen(ratio, pixels.y);
}

glm::vec2 InputMapper::ToScreen(int x, int y) const {
    // SDL counts y down from the top in points. With scale 2 and height 1920, the point (10, 20)
    // becomes (20, 1880).
    return {static_cast<float>(x) * scale_.x, static_cast<float>(height_) - static_cast<float>(y) * scale_.y};
}

WindowChange InputMapper::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: return WindowChange::Quit;
        case SDL_MOUSEMOTION: input_.MoveMouse(ToScreen(e.motion.x, e.motion.y)); return WindowChange::None;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            if (button < 0) return WindowChange::None;
            // The position is updated before the button, so that a press or release takes effect
            // where it happened even if no motion event came first.
            input_.MoveMouse(ToScreen(e.button.x, e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN) input_.PressMouse(button);
            else input_.ReleaseMouse(button);
            return WindowChange::None;
        }
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports its amounts with the opposite sign; this undoes it.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input_.Scroll({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
            return WindowChange::None;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Only the first press of a held key counts; the system's repeats are dropped.
            if (e.key.repeat) return WindowChange::None;
            const engine::KeyCode key = MapKey(e.key.keysym.sym);
            if (key == engine::KeyCode::None) return WindowChange::None;
            if (e.type == SDL_KEYDOWN) input_.PressKey(key);
            else input_.ReleaseKey(key);
            return WindowChange::None;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return WindowChange::Quit;
                // Once the window is minimised or loses focus, the matching key and button
                // releases may go elsewhere, so everything held is let go here.
                case SDL_WINDOWEVENT_MINIMIZED: input_.ReleaseAll(); return WindowChange::Minimized;
                case SDL_WINDOWEVENT_RESTORED: return WindowChange::Restored;
                case SDL_WINDOWEVENT_FOCUS_LOST: input_.ReleaseAll(); return WindowChange::FocusLost;
                case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowChange::FocusGained;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: return WindowChange::Resized;
                default: return WindowChange::None;
            }
        default: return WindowChange::None;
    }
}

}  // namespace desktop
