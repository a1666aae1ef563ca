#include "desktop/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace desktop {
namespace {

// SDL's video system once per window: the first one opens it, the last one closes it.
bool OpenVideo(bool& offscreen) {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    offscreen = forced && std::string_view(forced) == "offscreen";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (offscreen) return false;
    // No display: the offscreen driver draws through EGL on Mesa without one.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    offscreen = true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

}  // namespace

bool GlWindow::DisplayAvailable() {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && std::string_view(forced) == "offscreen") return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const bool offscreenDriver = std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "offscreen";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return !offscreenDriver;
}

GlWindow::GlWindow(const WindowSettings& settings) {
    if (!OpenVideo(offscreen_)) throw std::runtime_error(std::string("cannot open the video system: ") + SDL_GetError());
    // Held once for the process, so that closing the last window does not unload the GL driver.
    static const bool driverHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)driverHeld;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!settings.visible || offscreen_) flags |= SDL_WINDOW_HIDDEN;
    window_ =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.size.x, settings.size.y, flags);
    if (!window_) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open the window: " + why);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot make an OpenGL 3.3 context: " + why);
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (epoxy_gl_version() < 33) {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("OpenGL 3.3 is not available");
    }
    offscreenSize_ = settings.size;
    // Vsync paces a visible window; offscreen there is nothing to wait for.
    if (!offscreen_) SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
}

GlWindow::~GlWindow() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    // The video system stays open until the process ends: closing it unloads the GL driver, whose
    // own allocations would then read as leaks to the sanitizers, and a next window opens faster.
}

glm::ivec2 GlWindow::windowSize() const {
    glm::ivec2 s;
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

glm::ivec2 GlWindow::drawableSize() const {
    glm::ivec2 s;
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    if (s.x <= 0 || s.y <= 0) s = windowSize();
    return s;
}

void GlWindow::Resize(glm::ivec2 size) { SDL_SetWindowSize(window_, size.x, size.y); }

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace desktop
