/*
 * Collects device calls as pending state and turns it into a frame's state in BeginFrame. Presses,
 * releases and touches change buttons and live touches at once, but the button, key and touch
 * getters read only what BeginFrame last copied out, so calls arriving in mid-frame show up in the
 * next one. BeginFrame latches buttons, takes over the mouse and scroll, rebuilds the touch list
 * and then runs the gesture layer on the result. Input::Device finds or creates the system for the
 * current engine.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/input/Gestures.h"

namespace engine {

void InputSystem::Button::Press() {
    // A repeated press of a held button, such as key auto-repeat, must not produce a second down
    // edge.
    if (held) return;
    held = true;
    pressed = true;
}

void InputSystem::Button::Release() {
    if (!held) return;
    held = false;
    released = true;
}

// Copies the state gathered since the last latch and clears the edges, so each edge lasts one
// latch. A press and release in between gives frameDown and frameUp true with frameHeld false.
void InputSystem::Button::Latch() {
    frameDown = pressed;
    frameUp = released;
    frameHeld = held;
    pressed = released = false;
}

// Constructor and destructor are defined here because GestureLayer is only forward declared in the
// header, and the unique_ptr needs the complete type to destroy it.
InputSystem::InputSystem() : gestures_(std::make_unique<GestureLayer>()) {}
InputSystem::~InputSystem() = default;

void InputSystem::MoveMouse(const glm::vec2& position) { mousePending_ = position; }

void InputSystem::PressMouse(int button) {
    buttonsStirred_ = true;
    if (button >= 0 && button < kMouseButtons) mouse_[static_cast<std::size_t>(button)].Press();
}

void InputSystem::ReleaseMouse(int button) {
    buttonsStirred_ = true;
    if (button >= 0 && button < kMouseButtons) mouse_[static_cast<std::size_t>(button)].Release();
}

// Steps add up until BeginFrame takes them: two scrolls of 1 read as 2 in that frame.
void InputSystem::Scroll(const glm::vec2& delta) { scrollPending_ += delta; }

void InputSystem::PressKey(KeyCode key) {
    buttonsStirred_ = true;
    if (key > KeyCode::None && key < KeyCode::Count) keys_[static_cast<std::size_t>(key)].Press();
}

void InputSystem::ReleaseKey(KeyCode key) {
    buttonsStirred_ = true;
    if (key > KeyCode::None && key < KeyCode::Count) keys_[static_cast<std::size_t>(key)].Release();
}

// Skips ended touches, so a finger id reused before its old touch was reported as ended starts a
// new entry instead of reviving the old one.
InputSystem::LiveTouch* InputSystem::FindTouch(int fingerId) {
    for (LiveTouch& t : live_)
        if (t.fingerId == fingerId && !t.ended) return &t;
    return nullptr;
}

void InputSystem::TouchDown(int fingerId, const glm::vec2& position) {
    if (LiveTouch* t = FindTouch(fingerId)) {
        t->position = position;
        return;
    }
    LiveTouch t;
    t.fingerId = fingerId;
    t.position = t.lastFramePosition = position;
    live_.push_back(t);
}

void InputSystem::TouchMove(int fingerId, const glm::vec2& position) {
    if (LiveTouch* t = FindTouch(fingerId)) t->position = position;
}

void InputSystem::TouchUp(int fingerId, const glm::vec2& position) {
    if (LiveTouch* t = FindTouch(fingerId)) {
        t->position = position;
        t->ended = true;
    }
}

void InputSystem::TouchCancel(int fingerId) {
    if (LiveTouch* t = FindTouch(fingerId)) t->ended = t->canceled = true;
}

void InputSystem::ReleaseAll() {
    buttonsStirred_ = true;
    // Has to be read before the loop below releases the button, which clears held.
    if (mouse_[0].held) mouseCancelPending_ = true;
    for (Button& b : mouse_) b.Release();
    for (Button& k : keys_) k.Release();
    for (LiveTouch& t : live_) t.ended = t.canceled = true;
}

bool InputSystem::GetMouseButton(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].frameHeld;
}
bool InputSystem::GetMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].frameDown;
}
bool InputSystem::GetMouseButtonUp(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].frameUp;
}
bool InputSystem::GetKey(KeyCode key) const {
    return key > KeyCode::None && key < KeyCode::Count && keys_[static_cast<std::size_t>(key)].frameHeld;
}
bool InputSystem::GetKeyDown(KeyCode key) const {
    return key > KeyCode::None && key < KeyCode::Count && keys_[static_cast<std::size_t>(key)].frameDown;
}
bool InputSystem::GetKeyUp(KeyCode key) const {
    return key > KeyCode::None && key < KeyCode::Count && keys_[static_cast<std::size_t>(key)].frameUp;
}
bool InputSystem::anyKey() const {
    // frameDown counts as well, since a key tapped between two frames is no longer held when
    // latched.
    return std::any_of(keys_.begin(), keys_.end(), [](const Button& b) { return b.frameHeld || b.frameDown; }) ||
           std::any_of(mouse_.begin(), mouse_.end(), [](const Button& b) { return b.frameHeld || b.frameDown; });
}

void InputSystem::BeginFrame() {
    // The buttons' frame state changes only after a press or release, and once more when it
    // clears the edges of the frame after.
    if (buttonsStirred_ || edgesLatched_) {
        edgesLatched_ = false;
        for (Button& b : mouse_) {
            b.Latch();
            edgesLatched_ = edgesLatched_ || b.frameDown || b.frameUp;
        }
        for (Button& k : keys_) {
            k.Latch();
            edgesLatched_ = edgesLatched_ || k.frameDown || k.frameUp;
        }
        buttonsStirred_ = false;
    }
    mousePosition_ = mousePending_;
    mouseCanceled_ = mouseCancelPending_;
    mouseCancelPending_ = false;
    scrollFrame_ = scrollPending_;
    scrollPending_ = glm::vec2(0.0f);

    touches_.clear();
    for (LiveTouch& t : live_) {
        Touch out;
        out.fingerId = t.fingerId;
        out.position = t.position;
        // A touch that went down and lifted between two frames takes two frames to report: Began
        // now, Ended or Canceled in the next. Began carries a zero delta.
        if (!t.reported) {
            // Seen for the first time: it began, even if it already lifted (that shows next frame).
            out.phase = TouchPhase::Began;
            t.reported = true;
        } else {
            // Moves between frames merge into one delta: from x = 10 to 14 and back to 13 gives 3.
            out.deltaPosition = t.position - t.lastFramePosition;
            // Checked before ended, because a cancelled touch has both flags set.
            if (t.canceled) out.phase = TouchPhase::Canceled;
            else if (t.ended) out.phase = TouchPhase::Ended;
            else out.phase = out.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        t.lastFramePosition = t.position;
        // Follows the reported phase, not t.ended, so a touch that has only shown Began stays for
        // its end.
        t.gone = out.phase == TouchPhase::Ended || out.phase == TouchPhase::Canceled;
        touches_.push_back(out);
    }
    // Touches reported as ended or cancelled this frame are gone from the next one.
    std::erase_if(live_, [](const LiveTouch& t) { return t.gone; });
    // live_ keeps touches in the order they went down, so the first is the oldest. The others are
    // still tracked: when the oldest is gone, the next one appears as Moved or Stationary if it
    // has been through a frame already, not as Began.
    if (!multiTouchEnabled && touches_.size() > 1) touches_.resize(1);

    // Runs last because the gesture layer reads the mouse and touch state set above.
    gestures_->Update(*this, static_cast<float>(Engine::Current().time().unscaledDeltaTime));
}

InputSystem& Input::Device() {
    Engine& e = Engine::Current();
    if (auto* s = e.GetSystem<InputSystem>()) return *s;
    return e.EmplaceSystem<InputSystem>();
}

float Input::GetAxisRaw(std::string_view name) {
    const InputSystem& d = Device();
    // Opposite keys cancel out and two keys for the same side count once: D with the right arrow
    // gives 1, and adding A gives 0.
    auto axis = [&](KeyCode negA, KeyCode negB, KeyCode posA, KeyCode posB) {
        float v = 0;
        if (d.GetKey(posA) || d.GetKey(posB)) v += 1;
        if (d.GetKey(negA) || d.GetKey(negB)) v -= 1;
        return v;
    };
    if (name == "Horizontal") return axis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
    if (name == "Vertical") return axis(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W);
    return 0;
}

}  // namespace engine
