#pragma once
// The window and its OpenGL 3.3 core context. Without a display (no X or Wayland server, or
// SDL_VIDEODRIVER=offscreen) SDL makes the context on EGL with no window on screen: the same code
// then draws into offscreen buffers, which is how screenshots and tests run.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace desktop {

struct WindowSettings {
    std::string title = "Tower";
    glm::ivec2 size{540, 960};  // in window points
    bool visible = true;        // false: never shown (screenshots)
    bool vsync = true;
};

class GlWindow {
public:
    // Opens the video system (falling back to the offscreen driver when no display is there),
    // the window and its context. Throws std::runtime_error with SDL's reason when it cannot.
    explicit GlWindow(const WindowSettings& settings);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // True when a desktop display can be opened (checked without opening a window).
    static bool DisplayAvailable();

    SDL_Window* sdl() const { return window_; }
    bool offscreen() const { return offscreen_; }
    // Size in window points and in pixels of the drawable (larger on a hi-DPI screen).
    glm::ivec2 windowSize() const;
    glm::ivec2 drawableSize() const;
    // Changes the window's size (a resize as the player makes it).
    void Resize(glm::ivec2 size);
    void Swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    glm::ivec2 offscreenSize_{0};
};

}  // namespace desktop
