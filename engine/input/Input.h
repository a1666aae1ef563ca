#pragma once
// Per-frame mouse, touch and keyboard state. The device side (the desktop front end, or a test)
// reports presses, releases and moves at any time; at the start of each frame the engine takes
// them in, and for the whole frame the reading side sees one consistent state: what is held, what
// went down and what came up since the last frame. A press and release between two frames still
// reads as down and up in the next frame.
//
// Positions are screen pixels from the bottom-left corner (front ends with a top-left origin flip
// y). The state belongs to the current engine; the gesture layer (Gestures.h) is built on it.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Engine.h"

namespace engine {

class GestureLayer;

// clang-format off (the keys stay grouped as on a keyboard)
enum class KeyCode {
    None = 0,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};
// clang-format on

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class InputSystem final : public EngineSystem {
public:
    static constexpr int kMouseButtons = 3;

    InputSystem();
    ~InputSystem() override;

    // ---- device side
    void MoveMouse(const glm::vec2& position);
    void PressMouse(int button);
    void ReleaseMouse(int button);
    void Scroll(const glm::vec2& delta);
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    // A finger touching down, moving, lifting or being cancelled by the system.
    void TouchDown(int fingerId, const glm::vec2& position);
    void TouchMove(int fingerId, const glm::vec2& position);
    void TouchUp(int fingerId, const glm::vec2& position);
    void TouchCancel(int fingerId);
    // Lets go of everything held (a window losing focus).
    void ReleaseAll();

    // ---- reading side (this frame)
    glm::vec2 mousePosition() const { return mousePosition_; }
    glm::vec2 mouseScrollDelta() const { return scrollFrame_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool anyKey() const;
    // The left button came up this frame because everything was let go (ReleaseAll), not by a
    // release of the player's: the finger it stands for is cancelled, as a touch would be.
    bool mouseCanceled() const { return mouseCanceled_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    // Off: only the first finger on the screen is reported.
    bool multiTouchEnabled = true;

    GestureLayer& gestures() { return *gestures_; }

    void BeginFrame() override;

private:
    struct Button {
        bool held = false;      // device state now
        bool pressed = false;   // went down since the last frame
        bool released = false;  // came up since the last frame
        bool frameHeld = false, frameDown = false, frameUp = false;
        void Press();
        void Release();
        void Latch();
    };
    struct LiveTouch {
        int fingerId = 0;
        glm::vec2 position{0.0f};
        glm::vec2 lastFramePosition{0.0f};
        bool reported = false;  // has been seen by a frame
        bool ended = false;
        bool canceled = false;
        bool gone = false;  // its end was reported
    };
    LiveTouch* FindTouch(int fingerId);

    glm::vec2 mousePending_{0.0f}, mousePosition_{0.0f};
    glm::vec2 scrollPending_{0.0f}, scrollFrame_{0.0f};
    std::array<Button, kMouseButtons> mouse_{};
    std::array<Button, static_cast<std::size_t>(KeyCode::Count)> keys_{};
    bool mouseCancelPending_ = false, mouseCanceled_ = false;
    bool buttonsStirred_ = false;  // a press or release since the last frame
    bool edgesLatched_ = false;    // the last frame saw a button go down or up
    std::vector<LiveTouch> live_;
    std::vector<Touch> touches_;
    std::unique_ptr<GestureLayer> gestures_;
};

// Reads (and, for tests and front ends, feeds) the current engine's input.
class Input {
public:
    static InputSystem& Device();

    static glm::vec3 mousePosition() { return glm::vec3(Device().mousePosition(), 0.0f); }
    static glm::vec2 mouseScrollDelta() { return Device().mouseScrollDelta(); }
    static bool GetMouseButton(int button) { return Device().GetMouseButton(button); }
    static bool GetMouseButtonDown(int button) { return Device().GetMouseButtonDown(button); }
    static bool GetMouseButtonUp(int button) { return Device().GetMouseButtonUp(button); }
    static bool GetKey(KeyCode key) { return Device().GetKey(key); }
    static bool GetKeyDown(KeyCode key) { return Device().GetKeyDown(key); }
    static bool GetKeyUp(KeyCode key) { return Device().GetKeyUp(key); }
    static bool anyKey() { return Device().anyKey(); }
    static int touchCount() { return Device().touchCount(); }
    static const Touch& GetTouch(int index) { return Device().GetTouch(index); }
    static bool multiTouchEnabled() { return Device().multiTouchEnabled; }
    static void SetMultiTouchEnabled(bool on) { Device().multiTouchEnabled = on; }
    // "Horizontal" (left/right arrows, A/D) and "Vertical" (up/down arrows, W/S): -1, 0 or 1.
    // Other names read 0.
    static float GetAxisRaw(std::string_view name);
    static float GetAxis(std::string_view name) { return GetAxisRaw(name); }
};

}  // namespace engine
