#pragma once
// What the `tower` executable asks of the desktop front end: a window in which the game plays,
// and pictures of a headless run. Nothing here needs SDL or GL in the caller.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {
class Engine;
class PreferencesStore;
}  // namespace engine

namespace desktop {

// True when a desktop display can show a window.
bool DisplayAvailable();

struct WindowOptions {
    glm::ivec2 size{540, 960};  // window points, portrait like a phone
    std::uint32_t seed = 1;
    bool debug = false;  // the game manager's debug keys (money, time scale)
    bool sound = true;
};

// What the window plays: the game is assembled above this library (the caller knows how), so the
// window is handed how to start it on a fresh engine, how to clear the game's process-wide
// registries around a session, and what to do once a second (an autoplayer; empty for none).
struct GameStart {
    std::function<void(engine::Engine&)> start;
    std::function<void()> resetRegistries;
    std::function<void()> everySecond;
};

// Plays the game against `store` in a window until it is closed (the game then quits and saves).
// Returns the exit code; a window that cannot open is reported on stderr with code 1.
int RunWindow(const WindowOptions& options, engine::PreferencesStore& store, const GameStart& game);

// Draws the last frames of a headless run offscreen. Hand Hook() to the run: it is called after
// every frame with the frame's number and the run's total, and draws only the last `drawnFrames`.
// For its last half second the view is held within the player's scroll range, as the phone shows
// the tower once the autoplayer's hands have let go of it (they bring the camera to whatever they
// tap, even below the street); the game itself plays on unchanged.
// Brings the view back within the player's scroll range at once (a screenshot's last frames).
void HoldViewInScrollRange();

class ScreenshotRecorder {
public:
    // Opens an offscreen context of `size` pixels; throws std::runtime_error when it cannot.
    explicit ScreenshotRecorder(glm::ivec2 size, int drawnFrames = 3);
    ~ScreenshotRecorder();

    std::function<void(engine::Engine&, std::uint64_t, std::uint64_t)> Hook();
    // Draws the engine's current frame now (tests look at single frames).
    void Capture(engine::Engine& engine);
    // The last drawn frame, RGBA, top row first.
    const std::vector<std::uint8_t>& pixels() const;
    glm::ivec2 size() const;
    bool captured() const;
    // Writes the last drawn frame as PNG; false with `error` set when nothing was drawn or the
    // file cannot be written.
    bool Write(const std::string& path, std::string* error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
