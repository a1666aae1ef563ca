#pragma once
// The gesture layer: fingers built from touches (or from the left mouse button when nothing
// touches the screen), updated at the start of each frame right after the input state.
//
// A finger is down from its first frame to its release; on the frame it lifts it is reported
// once more with `up` set. Releasing a finger that was held no longer than the tap time and never
// moved farther than the drag threshold from where it started is a tap. Each finger records
// whether it started over the user interface; the interface installs the test for that
// (SetOverUiTest) and without one nothing is over the interface.
//
// Finger pointers handed to handlers and returned by filters are valid for the current frame.
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Event.h"

namespace engine {

class InputSystem;

struct Finger {
    static constexpr int kMouseIndex = -1;

    int index = 0;      // the touch's finger id, or kMouseIndex
    bool set = false;   // down now
    bool down = false;  // went down this frame
    bool up = false;    // lifted this frame
    bool tap = false;   // this lift is a tap
    bool startedOverGui = false;
    bool isOverGui = false;  // over the interface now
    float age = 0;           // seconds since it went down (real time)
    glm::vec2 startScreenPosition{0.0f};
    glm::vec2 lastScreenPosition{0.0f};  // last frame
    glm::vec2 screenPosition{0.0f};
    float farthestDistance = 0;  // from the start, over its whole life

    glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
    glm::vec2 SwipeScreenDelta() const { return screenPosition - startScreenPosition; }
};

// Which fingers a gesture listens to.
struct FingerFilter {
    bool ignoreStartedOverGui = true;
    bool ignoreIsOverGui = false;
    // When above 0, exactly this many fingers must pass or none are returned.
    int requiredFingerCount = 0;

    // The fingers down now that pass the filter.
    std::vector<Finger*> GetFingers() const;
};

class GestureLayer {
public:
    // A press becomes a drag once it moves farther than this many points (1/160 inch).
    float dragThresholdPoints = 10;
    // Longest press that still counts as a tap, in seconds.
    float tapTimeThreshold = 0.5f;

    Event<Finger*> FingerDown;
    Event<Finger*> FingerUp;
    Event<Finger*> FingerTap;

    // Down fingers, and those lifted this frame, in the order they went down.
    const std::vector<std::unique_ptr<Finger>>& Fingers() const { return fingers_; }
    float DragThresholdPixels() const;

    void SetOverUiTest(std::function<bool(glm::vec2)> test) { overUi_ = std::move(test); }
    bool IsOverUi(glm::vec2 screenPoint) const { return overUi_ && overUi_(screenPoint); }

    // Called by the input system after it took in the frame's state.
    void Update(const InputSystem& input, float unscaledDelta);

private:
    Finger* Track(int index, glm::vec2 position, float dt, std::vector<Finger*>& fresh);
    std::vector<std::unique_ptr<Finger>> fingers_;
    std::function<bool(glm::vec2)> overUi_;
};

// The current engine's gesture layer, and gesture measures over a set of fingers.
class Gestures {
public:
    static GestureLayer& Layer();

    static Event<Finger*>& OnFingerTap() { return Layer().FingerTap; }
    static Event<Finger*>& OnFingerDown() { return Layer().FingerDown; }
    static Event<Finger*>& OnFingerUp() { return Layer().FingerUp; }
    static void SetOverUiTest(std::function<bool(glm::vec2)> test) { Layer().SetOverUiTest(std::move(test)); }
    static bool IsOverUi(glm::vec2 screenPoint) { return Layer().IsOverUi(screenPoint); }

    // Average movement of the fingers since the last frame (zero without fingers).
    static glm::vec2 GetScreenDelta(const std::vector<Finger*>& fingers);
    static glm::vec2 GetScreenCenter(const std::vector<Finger*>& fingers);
    static glm::vec2 GetLastScreenCenter(const std::vector<Finger*>& fingers);
    // How much the fingers spread since the last frame: above 1 apart, below 1 together, 1 with
    // fewer than two fingers. With `wheelSensitivity` set and no pinch, the mouse wheel pinches:
    // each step up multiplies by (1 + wheelSensitivity).
    static float GetPinchScale(const std::vector<Finger*>& fingers, float wheelSensitivity = 0);
};

}  // namespace engine
